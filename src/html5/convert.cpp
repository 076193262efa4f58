#include "html5/convert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "html5/html_writer.h"
#include "html5/markdown_writer.h"
#include "html5/reader.h"
#include "html5/sniff.h"
#include "html5/text_writer.h"
#include "rtf/scanner.h"
#include "status/faults.h"

namespace qrvl::html5 {
namespace {

// The first bytes of a read callback's input, read ahead for SniffInput and
// handed out again before the rest.
struct Prefix {
    qrvl_read_fn read = nullptr;
    void* user = nullptr;
    unsigned char bytes[SniffSize] = {};
    std::size_t size = 0, used = 0;
    bool ended = false;
};

long long ReadWithPrefix(void* buffer, std::size_t size, void* user) {
    Prefix& p = *static_cast<Prefix*>(user);
    if (p.used < p.size) {
        const std::size_t n = std::min(size, p.size - p.used);
        std::memcpy(buffer, p.bytes + p.used, n);
        p.used += n;
        return static_cast<long long>(n);
    }
    if (p.ended) return 0;
    return p.read(buffer, size, p.user);
}

// Fills the prefix; false when the callback reports an error.
bool FillPrefix(Prefix& p) {
    while (p.size < SniffSize) {
        const long long n = p.read(p.bytes + p.size, SniffSize - p.size, p.user);
        if (n < 0) return false;
        if (n == 0) {
            p.ended = true;
            break;
        }
        p.size += static_cast<std::size_t>(std::min<long long>(n, static_cast<long long>(SniffSize - p.size)));
    }
    return true;
}

// The caller's picture callback behind the writer's.
struct PictureCallback {
    qrvl_picture_fn fn = nullptr;
    void* user = nullptr;
};

const char* CallPictureCallback(void* user, const PictureFile& file) {
    const PictureCallback& c = *static_cast<const PictureCallback*>(user);
    qrvl_picture picture{};
    picture.size = sizeof picture;
    picture.data = file.data;
    picture.data_size = file.size;
    picture.mime_type = file.mimeType;
    picture.extension = file.extension;
    picture.number = file.number;
    picture.linked = file.linked ? 1 : 0;
    return c.fn(&picture, c.user);
}

// A writer's pictures go to the caller's callback, when there is one.
void UsePictureCallback(PictureWriter& pictures, PictureCallback& c) {
    if (c.fn == nullptr) return;
    pictures.callback = CallPictureCallback;
    pictures.callbackUser = &c;
}

int Finish(qrvl_result& result, int status, const Faults& faults) {
    StoreFaults(result, faults);
    return result.status = status;
}

// A parameter the RTF format cannot mean: more digits than a 32-bit number
// holds, or a "-" with no digits.
bool IsBadNumber(const rtf::Token& t) {
    if (t.negative && !t.hasParameter) return true;
    if (!t.hasParameter) return false;
    if (t.digitCount > 10) return true;
    return t.negative ? t.magnitude > 0x80000000u : t.magnitude > 0x7FFFFFFFu;
}

int Run(rtf::Scanner& sc, Reader& reader, Faults& faults, Output& out, bool strict) {
    for (;;) {
        const rtf::TokenKind kind = rtf::NextToken(sc);
        const rtf::Token& t = sc.token;
        switch (kind) {
        case rtf::TokenKind::GroupOpen: reader.GroupOpen(t.offset); break;
        case rtf::TokenKind::GroupClose: reader.GroupClose(t.offset); break;
        case rtf::TokenKind::ControlWord: {
            const std::string_view name = rtf::TokenName(sc);
            if (IsBadNumber(t)) ReportFault(faults, QRVL_BAD_NUMBER, t.offset);
            if (t.nameCut) break; // no control word is that long
            if (name == "bin") {
                if (t.hasParameter && !t.negative && t.magnitude > 0) {
                    sc.mode = rtf::ScanMode::Payload;
                    sc.payloadLeft = t.magnitude;
                }
                reader.Binary();
                break;
            }
            reader.ControlWord(name, t.hasParameter, t.parameter, t.offset);
            break;
        }
        case rtf::TokenKind::ControlSymbol:
            if (t.symbol == '\'')
                sc.mode = rtf::ScanMode::Hex;
            else
                reader.ControlSymbol(t.symbol, t.offset);
            break;
        case rtf::TokenKind::HexByte: reader.HexByte(t.symbol, t.offset); break;
        case rtf::TokenKind::BadHexDigit: ReportFault(faults, QRVL_INVALID_HEX, t.offset); break;
        case rtf::TokenKind::Text: reader.Text(t.data, t.size, t.offset); break;
        case rtf::TokenKind::Payload: reader.Payload(t.data, t.size); break;
        case rtf::TokenKind::CutWord: ReportFault(faults, QRVL_END_OF_FILE, t.offset); break;
        case rtf::TokenKind::End:
            if (sc.in.failed) return QRVL_READ_FAILED;
            if (sc.mode == rtf::ScanMode::Payload && sc.payloadLeft > 0)
                ReportFault(faults, QRVL_BINARY_PAST_END, t.offset);
            else if (sc.mode == rtf::ScanMode::Hex)
                ReportFault(faults, QRVL_INVALID_HEX, t.offset);
            if (StrictStops(faults, strict)) return faults.first;
            reader.Finish(t.offset);
            if (StrictStops(faults, strict)) return faults.first; // a fault found while closing
            return out.failed ? QRVL_WRITE_FAILED : QRVL_OK;
        }
        if (StrictStops(faults, strict)) return faults.first;
        if (out.failed) return QRVL_WRITE_FAILED;
    }
}

} // namespace

int Convert(const Input& in, const qrvl_options& options, qrvl_write_fn write, void* writeUser, qrvl_result& result) {
    Faults faults;
    if (!write || (!in.read && !in.data && in.size > 0)) return Finish(result, QRVL_INVALID_ARGUMENT, faults);
    const bool strict = (options.flags & QRVL_FLAG_STRICT) != 0;

    try {
        std::unique_ptr<Prefix> prefix;
        Sniffed sniffed;
        if (in.read) {
            prefix = std::make_unique<Prefix>();
            prefix->read = in.read;
            prefix->user = in.readUser;
            if (!FillPrefix(*prefix)) return Finish(result, QRVL_READ_FAILED, faults);
            sniffed = SniffInput(prefix->bytes, prefix->size);
            prefix->used = sniffed.skip;
        } else {
            sniffed = SniffInput(in.data, std::min(in.size, SniffSize));
        }
        if (sniffed.status != QRVL_OK) return Finish(result, sniffed.status, faults);
        if (sniffed.missingHeader) ReportFault(faults, QRVL_MISSING_HEADER, sniffed.headerOffset);
        if (StrictStops(faults, strict)) return Finish(result, faults.first, faults);

        Output out;
        out.write = write;
        out.user = writeUser;
        HtmlWriter html;
        TextWriter text;
        PictureCallback pictureCallback{options.picture, options.picture_user};
        Events events;
        MarkdownWriter markdown;
        if (options.format == QRVL_FORMAT_TEXT) {
            text.out = &out;
            events = TextWriterEvents(text);
        } else if (options.format == QRVL_FORMAT_MARKDOWN) {
            markdown.out = &out;
            markdown.frontMatter = (options.flags & QRVL_FLAG_FRONT_MATTER) != 0;
            UsePictureCallback(markdown.pictures, pictureCallback);
            events = MarkdownWriterEvents(markdown);
        } else {
            html.out = &out;
            html.fragment = (options.flags & QRVL_FLAG_FRAGMENT) != 0;
            UsePictureCallback(html.pictures, pictureCallback);
            events = HtmlWriterEvents(html);
        }
        ReaderOptions readerOptions;
        readerOptions.keepHeaders = (options.flags & QRVL_FLAG_KEEP_HEADERS) != 0;
        readerOptions.look = options.format == QRVL_FORMAT_HTML && (options.flags & QRVL_FLAG_NO_STYLE) == 0;
        readerOptions.inlineLook = (options.flags & QRVL_FLAG_FRAGMENT) != 0;
        Reader reader(events, faults, readerOptions);

        auto sc = std::make_unique<rtf::Scanner>();
        std::unique_ptr<unsigned char[]> buffer;
        if (in.read) {
            buffer.reset(new unsigned char[rtf::SourceBufferSize]);
            rtf::SourceOpenCallback(sc->in, ReadWithPrefix, prefix.get(), rtf::InputMode::Raw, buffer.get(),
                                    rtf::SourceBufferSize);
        } else {
            rtf::SourceOpenMemory(sc->in, in.data + sniffed.skip, in.size - sniffed.skip, rtf::InputMode::Raw, nullptr,
                                  0);
        }
        // Offsets count from the input's first byte, a byte order mark too.
        sc->in.blockOffset = sniffed.skip;
        rtf::ScannerStart(*sc);
        // Notes held past their limit are reported where the reader is.
        html.faults = text.faults = markdown.faults = &faults;
        html.offset = text.offset = markdown.offset = &sc->token.offset;
        const int status = Run(*sc, reader, faults, out, strict);
        return Finish(result, status, faults);
    } catch (const std::bad_alloc&) {
        return Finish(result, QRVL_OUT_OF_MEMORY, faults);
    }
}

} // namespace qrvl::html5

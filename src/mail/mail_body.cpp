#include "mail/mail_body.h"

#include <cstring>

#include "codepage/codepage.h"
#include "mail/html_markdown.h"
#include "mail/html_sanitizer.h"
#include "mail/html_tokenizer.h"
#include "rtf/byte_source.h"

namespace qrvl::mail {

namespace {

// Gives out head first, then what the source gives.
long long ReplayRead(void* buffer, std::size_t size, void* user) {
    auto& p = *static_cast<PreparedInput*>(user);
    if (p.headAt < p.head.size()) {
        std::size_t n = p.head.size() - p.headAt;
        if (n > size) n = size;
        std::memcpy(buffer, p.head.data() + p.headAt, n);
        p.headAt += n;
        return static_cast<long long>(n);
    }
    if (p.source == nullptr) return 0;
    return p.source(buffer, size, p.sourceUser);
}

// Reads from read into head until it holds want bytes or the source ends;
// false on a read error.
bool Fill(std::string& head, std::size_t want, ReadCallback read, void* user) {
    while (head.size() < want) {
        std::size_t before = head.size();
        head.resize(want);
        long long n = read(head.data() + before, want - before, user);
        if (n <= 0) {
            head.resize(before);
            return n == 0;
        }
        head.resize(before + static_cast<std::size_t>(n));
    }
    return true;
}

void UseReplay(PreparedInput& p, ReadCallback source, void* user) {
    p.source = source;
    p.sourceUser = user;
    p.headAt = 0;
    p.data = nullptr;
    p.size = 0;
    p.read = ReplayRead;
    p.readUser = &p;
}

int Refuse(PreparedInput& p) {
    p.message = ContainerMessage(p.kind);
    return ContainerStatus(p.kind);
}

// The compressed body is open in p.decompressor: reads the start of its RTF
// to tell the form, and gives the RTF out through the replay callback.
int StartCompressed(PreparedInput& p) {
    if (p.decompressor->status != QRVL_OK) {
        p.message = p.decompressor->status == QRVL_COMPRESSED_HEADER ? "the compressed RTF header is cut short"
                                                                     : "the input could not be read";
        return p.decompressor->status;
    }
    p.head.clear();
    p.head.resize(FormProbeSize);
    std::size_t have = 0;
    while (have < FormProbeSize) {
        std::size_t n = DecompressorRead(*p.decompressor, reinterpret_cast<unsigned char*>(p.head.data()) + have,
                                         FormProbeSize - have);
        if (n == 0) break;
        have += n;
    }
    p.head.resize(have);
    if (p.decompressor->status != QRVL_OK) return p.decompressor->status;
    p.form = DetectBodyForm(reinterpret_cast<const unsigned char*>(p.head.data()), p.head.size());
    UseReplay(p, DecompressorReadCallback, p.decompressor.get());
    return QRVL_OK;
}

void WriteAll(std::string_view s, WriteCallback write, void* user, int& status) {
    constexpr std::size_t Piece = 64 * 1024;
    for (std::size_t at = 0; at < s.size() && status == QRVL_OK; at += Piece) {
        std::size_t n = s.size() - at < Piece ? s.size() - at : Piece;
        if (write(s.data() + at, n, user) != 0) status = QRVL_WRITE_FAILED;
    }
}

// A \fromtext body as it comes: line ends as LF; NUL dropped; C1
// controls, DEL and noncharacters as U+FFFD, as in a document's text. As a
// page: a blank line between paragraphs, <br> between lines, other C0
// controls dropped.
struct TextBody {
    bool html = false;
    bool fragment = false;
    bool started = false;
    bool afterCr = false;     // a CR went out as a line end: an LF right after it is part of it
    bool lineOpen = false;    // the line has a character
    bool inParagraph = false; // a <p> is open
};

// The length of the UTF-8 sequence that starts with b (1 for a stray byte).
std::size_t SequenceLength(unsigned char b) {
    if (b >= 0xF0 && b <= 0xF4) return 4;
    if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
    if (b >= 0xC2) return 2;
    return 1;
}

void TextLineEnd(TextBody& t, std::string& out) {
    if (!t.html) {
        out += '\n';
        return;
    }
    if (!t.lineOpen && t.inParagraph) {
        out += "</p>\n";
        t.inParagraph = false;
    }
    t.lineOpen = false;
}

// Takes the whole characters of piece (all of it when final); returns the
// bytes taken.
std::size_t TextPiece(TextBody& t, std::string_view piece, bool final, std::string& out) {
    if (t.html && !t.started && !t.fragment)
        out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n";
    t.started = true;
    std::size_t i = 0;
    while (i < piece.size()) {
        const auto b = static_cast<unsigned char>(piece[i]);
        const std::size_t n = SequenceLength(b);
        if (i + n > piece.size() && !final) break;
        std::string_view sequence = piece.substr(i, n);
        i += sequence.size();
        char32_t cp = b;
        if (n > 1) {
            char32_t value = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < sequence.size(); ++k)
                value = (value << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
            cp = sequence.size() == n ? value : rtf::ReplacementChar;
        }
        const bool afterCr = t.afterCr;
        t.afterCr = cp == '\r';
        if (cp == '\r' || (cp == '\n' && !afterCr)) {
            TextLineEnd(t, out);
            continue;
        }
        if (cp == '\n') continue;
        if (t.html && !t.lineOpen) {
            out += t.inParagraph ? "<br>\n" : "<p>";
            t.inParagraph = true;
            t.lineOpen = true;
        }
        if (cp == 0) continue;
        if (cp < 0x20 && cp != '\t') {
            if (!t.html) out += static_cast<char>(cp);
            continue;
        }
        if (!rtf::IsHtmlSafeCodePoint(cp)) {
            AppendUtf8(out, rtf::ReplacementChar);
            continue;
        }
        if (!t.html || (cp != '&' && cp != '<' && cp != '>')) {
            out.append(sequence);
            continue;
        }
        out += cp == '&' ? "&amp;" : cp == '<' ? "&lt;" : "&gt;";
    }
    if (final && t.html) {
        if (t.inParagraph) out += "</p>\n";
        if (!t.fragment) out += "</body>\n</html>\n";
    }
    return i;
}

// The wrapped body as it comes out of the RTF, turned into the page, the
// text or Markdown (the page or text made first, then told to the Markdown
// writer) and written in pieces (all at the end with strict, which fails
// before any output when a fault was found).
struct BodyDrain {
    BodyForm form = BodyForm::Html;
    bool hold = false; // strict: the output is written at the end
    WriteCallback write = nullptr;
    void* user = nullptr;
    Faults* faults = nullptr;
    HtmlStreamPtr html;
    TextBody text;
    MarkdownStreamPtr markdown; // Markdown is made of `made`
    std::string made;
    std::string out;
    int status = QRVL_OK;
};

void DrainBody(std::string& held, bool final, unsigned long long offset, void* user) {
    auto& d = *static_cast<BodyDrain*>(user);
    std::string& made = d.markdown ? d.made : d.out;
    const std::size_t took = d.form == BodyForm::Text ? TextPiece(d.text, held, final, made)
                                                      : FeedHtmlStream(*d.html, held, final, made, *d.faults, offset);
    held.erase(0, took);
    if (d.markdown) {
        const std::size_t told = d.form == BodyForm::Text ? FeedMarkdownText(*d.markdown, made, final, d.out)
                                                          : FeedMarkdownHtml(*d.markdown, made, final, d.out);
        made.erase(0, told);
    }
    if (!d.hold && d.out.size() >= DrainSize) {
        WriteAll(d.out, d.write, d.user, d.status);
        d.out.clear();
    }
}

// Raw HTML as it comes: everything up to the last tag that is still open
// goes out, its charset values rewritten (a tag too long to hold goes out
// as it is).
struct RawDrain {
    WriteCallback write;
    void* user;
    int status = QRVL_OK;
};

void DrainRaw(std::string& out, bool final, unsigned long long, void* user) {
    auto& d = *static_cast<RawDrain*>(user);
    std::size_t ready = out.size();
    if (!final) {
        std::size_t lt = out.rfind('<');
        if (lt != std::string::npos && out.size() - lt <= MaxTagSize && out.find('>', lt) == std::string::npos)
            ready = lt;
    }
    std::string_view html(out.data(), ready);
    std::size_t copied = 0;
    for (const auto& [at, length] : CharsetValues(html)) {
        WriteAll(html.substr(copied, at - copied), d.write, d.user, d.status);
        WriteAll("UTF-8", d.write, d.user, d.status);
        copied = at + length;
    }
    WriteAll(html.substr(copied), d.write, d.user, d.status);
    out.erase(0, ready);
}

} // namespace

int PrepareInput(PreparedInput& p, const unsigned char* data, std::size_t size, ReadCallback read, void* user,
                 bool strict) {
    if (data != nullptr || read == nullptr) {
        p.kind = ClassifyInput(data, size);
        if (IsContainer(p.kind)) return Refuse(p);
        if (p.kind == InputKind::CompressedRtf) {
            if (strict) {
                Faults log;
                int status = CheckCompressedMemory(data, size, log);
                if (status == QRVL_OK && log.count != 0) {
                    p.message = log.firstMessage;
                    p.offset = log.firstOffset;
                    return log.first;
                }
            }
            p.decompressor = std::make_unique<Decompressor>();
            DecompressorOpenMemory(*p.decompressor, data, size);
            return StartCompressed(p);
        }
        p.data = data;
        p.size = size;
        p.form = DetectBodyForm(data, size);
        return QRVL_OK;
    }
    p.head.clear();
    if (!Fill(p.head, SniffSize, read, user)) {
        p.message = "the input could not be read";
        return QRVL_READ_FAILED;
    }
    const auto* head = reinterpret_cast<const unsigned char*>(p.head.data());
    p.kind = SniffInput(head, p.head.size());
    if (p.kind == InputKind::CompoundFile) {
        // Enough of the file to find its directory in most cases.
        if (!Fill(p.head, 256 * 1024, read, user)) {
            p.message = "the input could not be read";
            return QRVL_READ_FAILED;
        }
        p.kind = ClassifyInput(reinterpret_cast<const unsigned char*>(p.head.data()), p.head.size());
    }
    if (IsContainer(p.kind)) return Refuse(p);
    if (p.kind == InputKind::CompressedRtf && strict) {
        // Compressed bodies are small: read whole, checked like memory.
        p.whole = std::move(p.head);
        p.head.clear();
        std::size_t want = p.whole.size();
        do {
            want = want * 2 + 64 * 1024;
            if (!Fill(p.whole, want, read, user)) {
                p.message = "the input could not be read";
                return QRVL_READ_FAILED;
            }
        } while (p.whole.size() == want);
        return PrepareInput(p, reinterpret_cast<const unsigned char*>(p.whole.data()), p.whole.size(), nullptr, nullptr,
                            true);
    }
    if (p.kind == InputKind::CompressedRtf) {
        p.decompressor = std::make_unique<Decompressor>();
        DecompressorOpenCallback(*p.decompressor, read, user, p.head.data(), p.head.size());
        return StartCompressed(p);
    }
    if (!Fill(p.head, FormProbeSize, read, user)) {
        p.message = "the input could not be read";
        return QRVL_READ_FAILED;
    }
    p.form = DetectBodyForm(reinterpret_cast<const unsigned char*>(p.head.data()), p.head.size());
    UseReplay(p, read, user);
    return QRVL_OK;
}

Faults CompressedFaults(const PreparedInput& p) {
    return p.decompressor != nullptr ? p.decompressor->faults : Faults{};
}

int ConvertMailBody(PreparedInput& p, const MailOptions& options, WriteCallback write, void* user, Faults& faults) {
    rtf::ByteSource reader;
    std::unique_ptr<unsigned char[]> buffer;
    if (p.read == nullptr) {
        rtf::SourceOpenMemory(reader, p.data, p.size, rtf::InputMode::Raw, nullptr, 0);
    } else {
        buffer.reset(new unsigned char[rtf::SourceBufferSize]);
        rtf::SourceOpenCallback(reader, p.read, p.readUser, rtf::InputMode::Raw, buffer.get(), rtf::SourceBufferSize);
    }
    const bool raw = options.rawHtml && !options.text && !options.markdown;
    if (p.form == BodyForm::Html && raw && !options.strict) {
        std::string pending;
        RawDrain drain{write, user};
        int status = Deencapsulate(reader, p.form, pending, faults, DrainRaw, &drain);
        return status != QRVL_OK ? status : drain.status;
    }
    BodyDrain drain;
    drain.form = p.form;
    drain.hold = options.strict;
    drain.write = write;
    drain.user = user;
    drain.faults = &faults;
    drain.text.html = !options.text && !options.markdown;
    drain.text.fragment = options.fragment;
    if (options.markdown) drain.markdown = StartMarkdownStream();
    if (p.form == BodyForm::Html) {
        // Markdown is told the same filtered HTML as a fragment.
        SanitizeOptions s;
        s.remoteImages = options.remoteImages;
        s.fragment = options.fragment || options.markdown;
        drain.html = StartHtmlStream(options.text ? HtmlStreamKind::Text : HtmlStreamKind::Page, s);
    }
    std::string held;
    if (options.strict && raw) {
        // Strict raw HTML: held whole, its charset rewritten at the end.
        held.reserve(p.read == nullptr ? p.size : 64 * 1024);
        int status = Deencapsulate(reader, p.form, held, faults);
        if (status != QRVL_OK) return status;
        Faults all = faults;
        MergeFaults(all, CompressedFaults(p));
        if (all.count != 0) return all.first;
        RewriteCharset(held, drain.out);
        WriteAll(drain.out, write, user, status);
        return status;
    }
    int status = Deencapsulate(reader, p.form, held, faults, DrainBody, &drain);
    if (status != QRVL_OK) return status;
    if (options.strict) {
        // Faults of the compressed form are known once all was read.
        Faults all = faults;
        MergeFaults(all, CompressedFaults(p));
        if (all.count != 0) return all.first;
    }
    status = drain.status;
    WriteAll(drain.out, write, user, status);
    return status;
}

} // namespace qrvl::mail

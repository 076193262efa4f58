#include "mail/mail_body.h"

#include <cstring>

#include "mail/html_sanitizer.h"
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

// Plain text as a page: a blank line between paragraphs, <br> between lines.
void TextToHtml(std::string_view text, bool fragment, std::string& out) {
    if (!fragment) out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n";
    bool inParagraph = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (line.empty()) {
            if (inParagraph) out += "</p>\n";
            inParagraph = false;
        } else {
            out += inParagraph ? "<br>\n" : "<p>";
            inParagraph = true;
            for (char c : line) {
                if (c == '&')
                    out += "&amp;";
                else if (c == '<')
                    out += "&lt;";
                else if (c == '>')
                    out += "&gt;";
                else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                    out += c;
            }
        }
        at = end + 1;
    }
    if (inParagraph) out += "</p>\n";
    if (!fragment) out += "</body>\n</html>\n";
}

std::string LineFeeds(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Raw HTML as it comes: everything up to the last tag that is still open
// goes out, its charset values rewritten.
struct RawDrain {
    WriteCallback write;
    void* user;
    int status = QRVL_OK;
};

void DrainRaw(std::string& out, bool final, void* user) {
    auto& d = *static_cast<RawDrain*>(user);
    std::size_t ready = out.size();
    if (!final) {
        std::size_t lt = out.rfind('<');
        if (lt != std::string::npos && out.find('>', lt) == std::string::npos) ready = lt;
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
    if (p.form == BodyForm::Html && options.rawHtml && !options.text && !options.strict) {
        std::string pending;
        RawDrain drain{write, user};
        int status = Deencapsulate(reader, p.form, pending, faults, DrainRaw, &drain);
        return status != QRVL_OK ? status : drain.status;
    }
    // The wrapped content is a little smaller than its RTF: one allocation.
    std::string wrapped;
    wrapped.reserve(p.read == nullptr ? p.size : 64 * 1024);
    int status = Deencapsulate(reader, p.form, wrapped, faults);
    if (status != QRVL_OK) return status;
    if (options.strict) {
        // Faults of the compressed form are known once all was read.
        Faults all = faults;
        MergeFaults(all, CompressedFaults(p));
        if (all.count != 0) return all.first;
    }
    std::string out;
    out.reserve(wrapped.size() + wrapped.size() / 8 + 256);
    if (p.form == BodyForm::Text) {
        std::string text = LineFeeds(wrapped);
        if (options.text)
            out = std::move(text);
        else
            TextToHtml(text, options.fragment, out);
    } else if (options.text) {
        HtmlToText(wrapped, out);
    } else if (options.rawHtml) {
        RewriteCharset(wrapped, out);
    } else {
        SanitizeOptions s;
        s.remoteImages = options.remoteImages;
        s.fragment = options.fragment;
        SanitizeHtml(wrapped, s, out);
    }
    WriteAll(out, write, user, status);
    return status;
}

} // namespace qrvl::mail

#include "api/input_kind.h"

#include <algorithm>
#include <string_view>

#include "html5/sniff.h"
#include "mail/container.h"
#include "qrvl.h"

namespace qrvl::api {

namespace {

struct Signature {
    std::string_view bytes;
    int kind;
};

// Files people mistake for RTF, by their first bytes. A zip is looked into
// (ZipKind); the mail containers and compressed RTF are mail's to tell.
constexpr Signature Signatures[] = {
    {{"%PDF-", 5}, QRVL_INPUT_PDF},
    {{"PK\x03\x04", 4}, QRVL_INPUT_ZIP},
    {{"\x89PNG\r\n\x1A\n", 8}, QRVL_INPUT_PNG},
    {{"\xFF\xD8\xFF", 3}, QRVL_INPUT_JPEG},
    {{"GIF87a", 6}, QRVL_INPUT_GIF},
    {{"GIF89a", 6}, QRVL_INPUT_GIF},
};

// Entry names of a zip that say which office document it is.
struct EntrySign {
    std::string_view prefix;
    int kind;
};
constexpr EntrySign EntrySigns[] = {
    {"word/", QRVL_INPUT_WORD},
    {"xl/", QRVL_INPUT_OFFICE},
    {"ppt/", QRVL_INPUT_OFFICE},
    {"[Content_Types].xml", QRVL_INPUT_OFFICE},
};

unsigned Le16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

// Walks the local file headers in the head (each "PK\3\4", its name's
// length at 26 and the name at 30): a Word document if any entry lies in
// word/, another office document by its other entries, else a plain zip.
int ZipKind(std::string_view head) {
    constexpr std::size_t NameAt = 30;
    int kind = QRVL_INPUT_ZIP;
    for (std::size_t at = head.find("PK\x03\x04"); at != std::string_view::npos; at = head.find("PK\x03\x04", at + 4)) {
        if (at + NameAt > head.size()) break;
        const auto* bytes = reinterpret_cast<const unsigned char*>(head.data() + at);
        const std::string_view name = head.substr(at + NameAt, Le16(bytes + 26));
        // OpenDocument: a first entry "mimetype", stored, that names it.
        const std::size_t data = at + NameAt + name.size() + Le16(bytes + 28);
        if (name == "mimetype" && data <= head.size() &&
            head.substr(data).substr(0, 35) == "application/vnd.oasis.opendocument.")
            kind = QRVL_INPUT_OFFICE;
        for (const EntrySign& sign : EntrySigns) {
            if (name.substr(0, sign.prefix.size()) != sign.prefix) continue;
            if (sign.kind == QRVL_INPUT_WORD) return QRVL_INPUT_WORD;
            kind = sign.kind;
        }
    }
    return kind;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

// Text: no control bytes but the blanks, no DEL.
bool LooksLikeText(const unsigned char* head, std::size_t size) {
    return std::none_of(head, head + size, [](unsigned char c) {
        return (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') || c == 0x7F;
    });
}

} // namespace

int KindOf(const unsigned char* head, std::size_t size) {
    if (std::all_of(head, head + size, IsBlank)) return QRVL_INPUT_EMPTY;
    switch (mail::SniffInput(head, size)) {
    case mail::InputKind::CompressedRtf: return QRVL_INPUT_COMPRESSED_RTF;
    case mail::InputKind::CompoundFile:
    case mail::InputKind::WordDocument:
    case mail::InputKind::OutlookMessage: return QRVL_INPUT_COMPOUND_FILE;
    case mail::InputKind::Tnef: return QRVL_INPUT_TNEF;
    case mail::InputKind::Other: break;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(head), size);
    for (const Signature& sig : Signatures) {
        if (bytes.substr(0, sig.bytes.size()) != sig.bytes) continue;
        return sig.kind == QRVL_INPUT_ZIP ? ZipKind(bytes) : sig.kind;
    }
    if (html5::SniffInput(head, std::min(size, html5::SniffSize)).status == QRVL_OK) return QRVL_INPUT_RTF;
    return LooksLikeText(head, size) ? QRVL_INPUT_TEXT : QRVL_INPUT_BINARY;
}

bool IsNotRtf(int kind) {
    return kind != QRVL_INPUT_UNKNOWN && kind != QRVL_INPUT_RTF && kind != QRVL_INPUT_COMPRESSED_RTF &&
           kind != QRVL_INPUT_COMPOUND_FILE && kind != QRVL_INPUT_TNEF;
}

const char* KindMessage(int kind) {
    switch (kind) {
    case QRVL_INPUT_EMPTY: return "the input is empty";
    case QRVL_INPUT_TEXT: return "the input is plain text, not RTF";
    case QRVL_INPUT_WORD: return "the input is a Word document (.docx), not RTF";
    case QRVL_INPUT_OFFICE: return "the input is a zip-based office document (such as .xlsx, .pptx or .odt), not RTF";
    case QRVL_INPUT_ZIP: return "the input is a zip archive, not RTF";
    case QRVL_INPUT_PDF: return "the input is a PDF document, not RTF";
    case QRVL_INPUT_PNG: return "the input is a PNG image, not RTF";
    case QRVL_INPUT_JPEG: return "the input is a JPEG image, not RTF";
    case QRVL_INPUT_GIF: return "the input is a GIF image, not RTF";
    case QRVL_INPUT_BINARY: return "the input is binary data, not RTF";
    default: return "the input is not RTF";
    }
}

} // namespace qrvl::api

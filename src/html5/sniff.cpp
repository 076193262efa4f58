#include "html5/sniff.h"

#include <cstring>
#include <string_view>

#include "qrvl.h"

namespace qrvl::html5 {
namespace {

struct Signature {
    std::string_view bytes;
    int status;
};

// Files people mistake for RTF, by their first bytes.
constexpr Signature Signatures[] = {
    /* 0 */ {{"%PDF-", 5}, QRVL_NOT_RTF},
    /* 1 */ {{"PK\x03\x04", 4}, QRVL_NOT_RTF}, // ZIP, and the Office formats inside one
    /* 2 */ {{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8}, QRVL_COMPOUND_FILE},
    /* 3 */ {{"\x89PNG\r\n\x1A\n", 8}, QRVL_NOT_RTF},
    /* 4 */ {{"\xFF\xD8\xFF", 3}, QRVL_NOT_RTF}, // JPEG
    /* 5 */ {{"GIF87a", 6}, QRVL_NOT_RTF},
    /* 6 */ {{"GIF89a", 6}, QRVL_NOT_RTF},
    /* 7 */ {{"\x78\x9F\x3E\x22", 4}, QRVL_TNEF},
};

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

} // namespace

Sniffed SniffInput(const unsigned char* data, std::size_t size) {
    Sniffed s;
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    for (const Signature& sig : Signatures) {
        if (head.substr(0, sig.bytes.size()) == sig.bytes) {
            s.status = sig.status;
            return s;
        }
    }
    if (head.substr(0, 3) == "\xEF\xBB\xBF") s.skip = 3;
    std::size_t i = s.skip;
    while (i < size && IsBlank(data[i])) ++i;
    if (head.substr(i, 5) == "{\\rtf") return s;
    // Not the header: RTF still if a group opens with a control word.
    for (std::size_t k = i; k + 2 < size; ++k) {
        if (data[k] == '{' && data[k + 1] == '\\' && (IsLetter(data[k + 2]) || data[k + 2] == '*')) {
            s.missingHeader = true;
            s.headerOffset = i;
            return s;
        }
    }
    s.status = QRVL_NOT_RTF;
    return s;
}

} // namespace qrvl::html5

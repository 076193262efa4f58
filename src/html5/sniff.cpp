#include "html5/sniff.h"

#include <cstring>
#include <string_view>

#include "qrvl.h"

namespace qrvl::html5 {
namespace {

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

} // namespace

Sniffed SniffInput(const unsigned char* data, std::size_t size) {
    Sniffed s;
    const std::string_view head(reinterpret_cast<const char*>(data), size);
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

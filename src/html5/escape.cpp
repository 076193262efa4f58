#include "html5/escape.h"

#include <array>

#include "rtf/byte_class.h"

namespace qrvl::html5 {
namespace {

// Byte -> index into Replacements; 0 = the byte stands for itself.
constexpr std::array<unsigned char, 256> MakeEscapeIndex() {
    std::array<unsigned char, 256> t{};
    t['&'] = 1;
    t['<'] = 2;
    t['>'] = 3;
    t['"'] = 4;
    return t;
}
constexpr std::array<unsigned char, 256> EscapeIndex = MakeEscapeIndex();

constexpr rtf::ByteSet EscapeStops = rtf::MakeByteSet("&<>\"");

constexpr std::string_view Replacements[] = {
    /* 0 */ "",
    /* 1 */ "&amp;",
    /* 2 */ "&lt;",
    /* 3 */ "&gt;",
    /* 4 */ "&quot;",
};

} // namespace

void AppendEscaped(std::string& out, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    for (;;) {
        // Text runs between markup characters are long: find the next one a
        // block of bytes at a time.
        const unsigned char* q = rtf::FindInSet(EscapeStops, p, end);
        out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
        if (q == end) return;
        out.append(Replacements[EscapeIndex[*q]]);
        p = q + 1;
    }
}

void AppendAttribute(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, value);
    out += '"';
}

} // namespace qrvl::html5

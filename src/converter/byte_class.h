// Byte classes and the HTML escape table of the character path.
#pragma once

#include <array>
#include <cstdint>

namespace qrvl {

enum ByteClass : std::uint8_t {
    // The byte loop acts on it: \ { } LF CR.
    ClassSyntax = 1,
    // WriteEscaped writes something other than the byte itself:
    // " & < > (entities), LF (becomes CR LF), 160 to 255 (references).
    ClassEscaped = 2,
};

struct EscapeText {
    char text[7]; // the longest is "&#255;"
    std::uint8_t length;
};

namespace detail {

constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
    std::array<std::uint8_t, 256> t{};
    for (unsigned c : {'\\', '{', '}', '\n', '\r'}) t[c] |= ClassSyntax;
    for (unsigned c : {'"', '&', '<', '>', '\n'}) t[c] |= ClassEscaped;
    for (unsigned c = 160; c < 256; ++c) t[c] |= ClassEscaped;
    return t;
}

constexpr EscapeText Entity(const char* s) {
    EscapeText e{};
    while (s[e.length] != '\0') {
        e.text[e.length] = s[e.length];
        ++e.length;
    }
    return e;
}

constexpr std::array<EscapeText, 256> MakeEscapes() {
    std::array<EscapeText, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        EscapeText e{};
        if (c < 160) {
            e.text[0] = static_cast<char>(c);
            e.length = 1;
        } else { // "&#%d;"
            e.text[0] = '&';
            e.text[1] = '#';
            e.text[2] = static_cast<char>('0' + c / 100);
            e.text[3] = static_cast<char>('0' + c / 10 % 10);
            e.text[4] = static_cast<char>('0' + c % 10);
            e.text[5] = ';';
            e.length = 6;
        }
        t[c] = e;
    }
    t['"'] = Entity("&quot;");
    t['&'] = Entity("&amp;");
    t['<'] = Entity("&lt;");
    t['>'] = Entity("&gt;");
    t[169] = Entity("&copy;");
    t[174] = Entity("&reg;");
    return t;
}

} // namespace detail

inline constexpr std::array<std::uint8_t, 256> ByteClasses = detail::MakeByteClasses();
inline constexpr std::array<EscapeText, 256> EscapeTable = detail::MakeEscapes();

} // namespace qrvl

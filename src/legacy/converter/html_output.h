// The converter's output: every piece of markup and every character reaches
// the output stream through these functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "legacy/converter/status.h"
#include "rtf/byte_class.h"
#include "textio/crlf_stream.h"

namespace qrvl {

// The stream of the running conversion.
extern CrlfStream* outputFile;

// The bytes WriteEscaped writes as something other than themselves:
// " & < > (entities), LF (CR LF), 160 to 255 (references).
inline constexpr rtf::ByteSet EscapedBytes = rtf::MakeByteSet("\"&<>\n", 160);

struct EscapeText {
    char text[7]; // the longest is "&#255;"
    std::uint8_t length;
};

namespace detail {

constexpr EscapeText Entity(const char* s) {
    EscapeText e{};
    while (s[e.length] != '\0') {
        e.text[e.length] = s[e.length];
        ++e.length;
    }
    return e;
}

// Byte -> its text in the output: the byte itself below 160, "&#%d;" from
// 160 on, and the named entities.
constexpr std::array<EscapeText, 256> MakeEscapes() {
    std::array<EscapeText, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        EscapeText e{};
        if (c < 160) {
            e.text[0] = static_cast<char>(c);
            e.length = 1;
        } else {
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

inline constexpr std::array<EscapeText, 256> EscapeTable = detail::MakeEscapes();

namespace detail {
inline void PutEscape(CrlfStream& w, unsigned char c) {
    if (c == '\n') {
        PutByte(w, c);
    } else {
        const EscapeText& e = EscapeTable[c];
        PutShort(w, e.text, e.length);
    }
}

} // namespace detail

// Writes markup, every byte up to the terminator as it is.
ConvertStatus WriteText(const char* text);

// Writes one character with HTML escaping.
inline ConvertStatus WriteEscaped(unsigned char c) {
    detail::PutEscape(*outputFile, c);
    return ConvertStatus::Ok;
}

// Writes n characters with the escaping of WriteEscaped.
void WriteEscapedRun(const unsigned char* p, std::size_t n);

// Writes n bytes known to need no escaping and to hold no LF.
inline void WritePlainRun(const unsigned char* p, std::size_t n) {
    WritePlainBytes(*outputFile, reinterpret_cast<const char*>(p), n);
}

} // namespace qrvl

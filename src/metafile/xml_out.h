// The small pieces of SVG writing: numbers, escaped text, decoded strings,
// base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qrvl::metafile {

// A coordinate with at most two decimals, no exponent, locale-free; values
// beyond +-1e9 are clamped and a value that is not finite is written as 0.
void AppendNumber(std::string& out, double value);

// A factor with six significant digits, locale-free; 0 when not finite.
void AppendFactor(std::string& out, double value);

// UTF-8 text escaped for an XML attribute value or element content.
// Characters XML cannot hold (controls other than tab, LF, CR; U+FFFE,
// U+FFFF) become U+FFFD.
void AppendEscapedCodePoint(std::string& out, char32_t cp);

// A Windows-1252 byte as a code point (U+FFFD where it defines none).
char32_t Cp1252(unsigned char byte);
// Adds a character to a font's face name (UTF-8, unescaped), leaving out
// what a face name cannot hold: controls, quotes, backslashes, semicolons.
void AppendFaceCharacter(std::string& face, char32_t cp);

// Text of a metafile string, appended escaped. Windows-1252 for 8-bit
// strings of the ANSI charsets; for other charsets ASCII passes and the
// rest becomes U+FFFD (the result says so through the return value: false
// when a byte could not be decoded).
bool AppendEscapedAnsi(std::string& out, const unsigned char* text, std::size_t size, int charset);
// UTF-16LE code units; an unpaired surrogate becomes U+FFFD.
void AppendEscapedUtf16(std::string& out, const unsigned char* text, std::size_t units);

// "#rrggbb" from the low three bytes of a COLORREF (red first).
void AppendColor(std::string& out, std::uint32_t colorRef);

// Standard base64 with padding.
void AppendBase64(std::string& out, const unsigned char* data, std::size_t size);

} // namespace qrvl::metafile

#include "metafile/xml_out.h"

#include <cmath>

#include "metafile/float_format.h"

namespace qrvl::metafile {

void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0;
    if (value > 1e9) value = 1e9;
    if (value < -1e9) value = -1e9;
    char buffer[48];
    std::size_t length = FormatFloat(buffer, sizeof buffer, value, FloatStyle::Fixed, 2);
    if (length == 0) {
        out += '0';
        return;
    }
    // Trailing zeros and a bare point go; "-0" is written as "0".
    char* last = buffer + length;
    while (last > buffer && last[-1] == '0') --last;
    if (last > buffer && last[-1] == '.') --last;
    if (last - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
        out += '0';
        return;
    }
    out.append(buffer, static_cast<std::size_t>(last - buffer));
}

void AppendFactor(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0;
    char buffer[48];
    std::size_t length = FormatFloat(buffer, sizeof buffer, value, FloatStyle::General, 6);
    if (length == 0) {
        out += '0';
        return;
    }
    out.append(buffer, length);
}

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 bytes 0x80-0x9F; 0 where the code page defines nothing.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 98-9F
};

} // namespace

char32_t Cp1252(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0) return byte;
    return Cp1252High[byte - 0x80] ? Cp1252High[byte - 0x80] : 0xFFFD;
}

void AppendFaceCharacter(std::string& face, char32_t cp) {
    if (cp < 0x20 || cp == 0x7F || cp == '\'' || cp == '"' || cp == '\\' || cp == ';') return;
    if ((cp >= 0x80 && cp < 0xA0) || (cp >= 0xD800 && cp < 0xE000) || cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF)
        return;
    AppendUtf8(face, cp);
}

void AppendEscapedCodePoint(std::string& out, char32_t cp) {
    switch (cp) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    case '\'': out += "&apos;"; return;
    default: break;
    }
    bool allowed = cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp < 0xD800) ||
                   (cp >= 0xE000 && cp < 0xFFFE) || (cp >= 0x10000 && cp <= 0x10FFFF);
    AppendUtf8(out, allowed ? cp : 0xFFFD);
}

bool AppendEscapedAnsi(std::string& out, const unsigned char* text, std::size_t size, int charset) {
    // ANSI (0), the default charset (1) and the symbol charset (2) are read
    // as Windows-1252; other charsets' upper halves need their own tables.
    bool ansi = charset == 0 || charset == 1 || charset == 2;
    bool all = true;
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char byte = text[i];
        char32_t cp = byte;
        if (byte >= 0x80) {
            if (!ansi) {
                cp = 0xFFFD;
                all = false;
            } else {
                cp = Cp1252(byte);
            }
        }
        AppendEscapedCodePoint(out, cp);
    }
    return all;
}

void AppendEscapedUtf16(std::string& out, const unsigned char* text, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) {
        char32_t unit = static_cast<char32_t>(text[2 * i] | (text[2 * i + 1] << 8));
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            char32_t next = static_cast<char32_t>(text[2 * i + 2] | (text[2 * i + 3] << 8));
            if (next >= 0xDC00 && next < 0xE000) {
                AppendEscapedCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendEscapedCodePoint(out, unit); // a lone surrogate is turned into U+FFFD there
    }
}

void AppendColor(std::string& out, std::uint32_t colorRef) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '#';
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned byte = (colorRef >> shift) & 0xFF;
        out += Hex[byte >> 4];
        out += Hex[byte & 15];
    }
}

void AppendBase64(std::string& out, const unsigned char* data, std::size_t size) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + (size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += Alphabet[v >> 18];
        out += Alphabet[(v >> 12) & 63];
        out += Alphabet[(v >> 6) & 63];
        out += Alphabet[v & 63];
    }
    if (i < size) {
        unsigned v = data[i] << 16;
        if (i + 1 < size) v |= data[i + 1] << 8;
        out += Alphabet[v >> 18];
        out += Alphabet[(v >> 12) & 63];
        out += i + 1 < size ? Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
}

} // namespace qrvl::metafile

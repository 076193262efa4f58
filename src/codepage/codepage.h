// Code pages, symbol fonts and language tags: turning the bytes of an RTF
// document into Unicode. Plain data and plain functions; no process-wide
// state, so any number of documents may decode at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codepage/codepage_tables.h"

namespace qrvl::rtf {

inline constexpr char32_t ReplacementChar = 0xFFFD;

// CodePageForCharset's answer for \fcharset2: the font's bytes are symbols,
// decoded with DecodeSymbol.
inline constexpr int CharsetSymbol = -2;
inline constexpr int CodePageUtf8 = 65001;

// The code page of \fcharsetN, as the RTF format publishes the charsets:
// 1252 for 0, 932 for 128, 1250 for 238, ... A page is returned only when
// it can be decoded (IsSupportedCodePage). 0 means the document's own page
// (\fcharset1, the default charset). -1: a charset we do not know or cannot
// decode (the caller uses the document's page and reports
// QRVL_UNKNOWN_CODE_PAGE). 2 (symbol) gives CharsetSymbol.
int CodePageForCharset(int charset);

// The page a \ansicpgN or \cpgN parameter names: writers that keep the
// page in a signed 16-bit field write 65001 (UTF-8) as -535, so a negative
// N from -32768 up is N + 65536. Others are returned as they are (0 stays
// 0: the document's own page).
int CodePageFromParameter(int parameter);

// Whether DecoderReset can decode codePage: 437, 850, 852, 866, 874,
// 1250-1258, 10000, 10001 (with the 932 tables), 65001, the double-byte
// 932, 936, 949, 950 and 1361, and the other DOS, Mac, ISO 8859 and KOI8
// pages listed in tools/gen_codepages.py.
bool IsSupportedCodePage(int codePage);

// Decodes a byte stream of one code page. Reset it on a font or page
// change; flush it where a sequence must end (a \u, a group's end).
struct ByteDecoder {
    int codePage = 1252;

    // Private: set by DecoderReset, changed by DecodeByte.
    const char16_t* single_ = detail::kSingle1252; // 256 entries; NeedMore: a sequence starts
    const detail::DoubleBytePage* pairs_ = nullptr;
    std::uint32_t partial_ = 0;                 // the waiting lead byte, or the UTF-8 bits so far
    unsigned char needed_ = 0;                  // bytes still to come; 0: nothing pending
    unsigned char lower_ = 0x80, upper_ = 0xBF; // bounds of the next UTF-8 continuation byte
};

// Sets the decoder to codePage with nothing pending. An unsupported page
// decodes as 1252 (codePage is then 1252) and false is returned.
bool DecoderReset(ByteDecoder& decoder, int codePage);

namespace detail {
int DecodeByteSequence(ByteDecoder& decoder, unsigned char byte, char32_t out[2]);
}

// Feeds one byte; writes 0, 1 or 2 code points to out and returns how many
// (0 while a lead byte or an unfinished UTF-8 sequence waits). Undefined
// bytes and invalid sequences give U+FFFD; when a double-byte pair is
// invalid and its second byte is ASCII, that byte is decoded on its own
// (U+FFFD and the ASCII character), as the WHATWG decoders do. UTF-8 gives
// one U+FFFD per maximal invalid subsequence.
inline int DecodeByte(ByteDecoder& decoder, unsigned char byte, char32_t out[2]) {
    if (decoder.needed_ == 0) {
        char16_t c = decoder.single_[byte];
        if (c != detail::NeedMore) {
            out[0] = c;
            return 1;
        }
    }
    return detail::DecodeByteSequence(decoder, byte, out);
}

// Decodes size bytes into out, which has room for 2 * size code points;
// returns how many were written.
std::size_t DecodeBytes(ByteDecoder& decoder, const unsigned char* bytes, std::size_t size, char32_t* out);

// Ends a pending sequence (a font change, a \u, a group end): writes U+FFFD
// for an unfinished one and returns 1, else returns 0.
int DecoderFlush(ByteDecoder& decoder, char32_t out[2]);

// Whether the decoder waits for the rest of a sequence.
inline bool DecoderPending(const ByteDecoder& decoder) { return decoder.needed_ != 0; }

// Fonts whose bytes are symbols rather than letters. Other: a symbol font
// (\fcharset2) with no table here, such as Zapf Dingbats or MT Extra.
enum class SymbolFont : unsigned char { None, Symbol, Wingdings, Webdings, Other };

// The symbol font of a font table entry: by its name (Symbol, Wingdings,
// Webdings; letter case, surrounding spaces and a trailing ';' ignored),
// else Other for any other \fcharset2 font, else None.
SymbolFont SymbolFontForName(std::string_view fontName, int charset);

// The Unicode character of a symbol font's byte: the Symbol font's Greek,
// mathematical signs and bullet (0xB7 is U+2022), Wingdings by its
// published Unicode equivalents; U+FFFD where a byte has none. Webdings
// (no table yet) and Other give the font's private-use code point
// U+F000 + byte, as the system presents a symbol font's characters: another
// font's table would turn its pictures into wrong letters, and a browser
// with the font still draws it. Bytes below 0x20 are returned as they are;
// SymbolFont::None gives the byte as Latin-1.
char32_t DecodeSymbol(SymbolFont font, unsigned char byte);

// Writers give a symbol font's characters as \uN in U+F020..U+F0FF (the
// font's byte plus 0xF000); this maps such a code point like DecodeSymbol
// and returns any other (and any of SymbolFont::None, Webdings or Other)
// unchanged.
char32_t DecodeSymbolCodePoint(SymbolFont font, char32_t codePoint);

// The BCP 47 tag of a Windows language identifier (\lang, \deflang):
// "en-US", "ja-JP", "cs-CZ", ... For an identifier whose sub-language we do
// not know, the language alone ("en"); nullptr when the language is
// unknown too (also for 1024, "no language").
const char* LanguageTag(int lcid);

// UTF-8 encoding of one code point into out (1-4 bytes); returns the
// length. A surrogate or a value above U+10FFFF is written as U+FFFD.
int EncodeUtf8(char32_t cp, char out[4]);

// Whether a code point may appear as text in an HTML page: false for C0
// controls other than TAB and LF (CR, FF and NUL included), DEL and the C1
// controls, noncharacters, surrogates and values above U+10FFFF.
constexpr bool IsHtmlSafeCodePoint(char32_t cp) {
    if (cp < 0x20) return cp == 0x09 || cp == 0x0A;
    if (cp < 0x7F) return true;
    if (cp <= 0x9F) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp >= 0xFDD0 && cp <= 0xFDEF) return false;
    if ((cp & 0xFFFE) == 0xFFFE) return false;
    return cp <= 0x10FFFF;
}

} // namespace qrvl::rtf

// Byte decoders of the code pages, the charset map, language tags and
// UTF-8 encoding. The tables themselves are generated (codepage_tables.cpp,
// language_tags.cpp).
#include "codepage/codepage.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace qrvl::rtf {
namespace {

using detail::NeedMore;

// UTF-8: ASCII decodes alone; every other byte goes to the sequence decoder.
constexpr std::array<char16_t, 256> MakeUtf8Single() {
    std::array<char16_t, 256> t{};
    for (std::size_t b = 0; b < 256; ++b) t[b] = b < 0x80 ? static_cast<char16_t>(b) : NeedMore;
    return t;
}
constexpr std::array<char16_t, 256> Utf8Single = MakeUtf8Single();

// \fcharsetN -> code page, as the RTF format publishes the charsets. Pages
// we cannot decode stay listed: CodePageForCharset filters them.
struct CharsetRow {
    int charset;
    int codePage;
};
constexpr CharsetRow CharsetTable[] = {
    /* 0 */ {0, 1252}, // ANSI
    /* 1 */ {1, 0},    // default: the document's page
    /* 2 */ {2, CharsetSymbol},
    /* 3 */ {77, 10000},  // Mac Roman
    /* 4 */ {78, 10001},  // Mac Shift JIS
    /* 5 */ {79, 10003},  // Mac Hangul
    /* 6 */ {80, 10008},  // Mac GB2312
    /* 7 */ {81, 10002},  // Mac Big5
    /* 8 */ {83, 10005},  // Mac Hebrew
    /* 9 */ {84, 10004},  // Mac Arabic
    /* 10 */ {85, 10006}, // Mac Greek
    /* 11 */ {86, 10081}, // Mac Turkish
    /* 12 */ {87, 10021}, // Mac Thai
    /* 13 */ {88, 10029}, // Mac East Europe
    /* 14 */ {89, 10007}, // Mac Russian
    /* 15 */ {128, 932},  // Shift JIS
    /* 16 */ {129, 949},  // Hangul
    /* 17 */ {130, 1361}, // Johab
    /* 18 */ {134, 936},  // GB2312
    /* 19 */ {136, 950},  // Big5
    /* 20 */ {161, 1253}, // Greek
    /* 21 */ {162, 1254}, // Turkish
    /* 22 */ {163, 1258}, // Vietnamese
    /* 23 */ {177, 1255}, // Hebrew
    /* 24 */ {178, 1256}, // Arabic
    /* 25 */ {186, 1257}, // Baltic
    /* 26 */ {204, 1251}, // Russian
    /* 27 */ {222, 874},  // Thai
    /* 28 */ {238, 1250}, // Eastern European
    /* 29 */ {254, 437},  // PC 437
    /* 30 */ {255, 850},  // OEM
};

const detail::PageEntry* FindPage(int codePage) {
    const detail::PageEntry* begin = detail::kPages;
    const detail::PageEntry* end = detail::kPages + detail::kPageCount;
    const detail::PageEntry* it =
        std::lower_bound(begin, end, codePage, [](const detail::PageEntry& e, int cp) { return e.codePage < cp; });
    return it != end && it->codePage == codePage ? it : nullptr;
}

const char* FindTag(const detail::LanguageEntry* table, std::size_t count, int key) {
    const detail::LanguageEntry* end = table + count;
    const detail::LanguageEntry* it =
        std::lower_bound(table, end, key, [](const detail::LanguageEntry& e, int k) { return e.lcid < k; });
    return it != end && it->lcid == key ? it->tag : nullptr;
}

void ClearSequence(ByteDecoder& d) {
    d.needed_ = 0;
    d.partial_ = 0;
    d.lower_ = 0x80;
    d.upper_ = 0xBF;
}

// UTF-8 after the decoder saw a byte >= 0x80: the WHATWG decoder's bounds
// keep out overlong forms, surrogates and values above U+10FFFF.
int DecodeUtf8(ByteDecoder& d, unsigned char byte, char32_t out[2]) {
    if (d.needed_ == 0) {
        if (byte >= 0xC2 && byte <= 0xDF) {
            d.needed_ = 1;
            d.partial_ = byte & 0x1Fu;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            if (byte == 0xE0) d.lower_ = 0xA0;
            if (byte == 0xED) d.upper_ = 0x9F;
            d.needed_ = 2;
            d.partial_ = byte & 0x0Fu;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            if (byte == 0xF0) d.lower_ = 0x90;
            if (byte == 0xF4) d.upper_ = 0x8F;
            d.needed_ = 3;
            d.partial_ = byte & 0x07u;
        } else {
            out[0] = ReplacementChar;
            return 1;
        }
        return 0;
    }
    if (byte < d.lower_ || byte > d.upper_) {
        // The sequence ends unfinished; the byte starts afresh.
        ClearSequence(d);
        out[0] = ReplacementChar;
        return 1 + DecodeByte(d, byte, out + 1);
    }
    d.lower_ = 0x80;
    d.upper_ = 0xBF;
    d.partial_ = (d.partial_ << 6) | (byte & 0x3Fu);
    if (--d.needed_ != 0) return 0;
    out[0] = static_cast<char32_t>(d.partial_);
    d.partial_ = 0;
    return 1;
}

int DecodeDoubleByte(ByteDecoder& d, unsigned char byte, char32_t out[2]) {
    if (d.needed_ == 0) { // a lead byte
        d.partial_ = byte;
        d.needed_ = 1;
        return 0;
    }
    const detail::LeadRow& row = d.pairs_->rows[d.partial_];
    ClearSequence(d);
    if (byte >= row.firstTrail && byte <= row.lastTrail) {
        char16_t c = d.pairs_->pairs[row.offset + byte - row.firstTrail];
        if (c != 0) {
            out[0] = c;
            return 1;
        }
    }
    out[0] = ReplacementChar;
    if (byte >= 0x80) return 1; // the pair is consumed
    out[1] = d.single_[byte];   // lead bytes are >= 0x80, so ASCII decodes alone
    return 2;
}

} // namespace

int CodePageForCharset(int charset) {
    for (const CharsetRow& row : CharsetTable) {
        if (row.charset != charset) continue;
        if (row.codePage <= 0 || IsSupportedCodePage(row.codePage)) return row.codePage;
        return -1;
    }
    return -1;
}

int CodePageFromParameter(int parameter) {
    if (parameter < 0 && parameter >= -32768) return parameter + 65536;
    return parameter;
}

bool IsSupportedCodePage(int codePage) { return codePage == CodePageUtf8 || FindPage(codePage) != nullptr; }

bool DecoderReset(ByteDecoder& decoder, int codePage) {
    ClearSequence(decoder);
    decoder.pairs_ = nullptr;
    if (codePage == CodePageUtf8) {
        decoder.codePage = codePage;
        decoder.single_ = Utf8Single.data();
        return true;
    }
    const detail::PageEntry* page = FindPage(codePage);
    if (page == nullptr) {
        decoder.codePage = 1252;
        decoder.single_ = detail::kSingle1252;
        return false;
    }
    decoder.codePage = codePage;
    decoder.single_ = page->single;
    decoder.pairs_ = page->pairs;
    return true;
}

namespace detail {
int DecodeByteSequence(ByteDecoder& decoder, unsigned char byte, char32_t out[2]) {
    // Single-byte pages never come here: their tables hold no NeedMore.
    if (decoder.pairs_ != nullptr) return DecodeDoubleByte(decoder, byte, out);
    return DecodeUtf8(decoder, byte, out);
}
} // namespace detail

std::size_t DecodeBytes(ByteDecoder& decoder, const unsigned char* bytes, std::size_t size, char32_t* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++i) n += static_cast<std::size_t>(DecodeByte(decoder, bytes[i], out + n));
    return n;
}

int DecoderFlush(ByteDecoder& decoder, char32_t out[2]) {
    if (decoder.needed_ == 0) return 0;
    ClearSequence(decoder);
    out[0] = ReplacementChar;
    return 1;
}

const char* LanguageTag(int lcid) {
    if (lcid <= 0 || lcid > 0xFFFFF) return nullptr;
    int language = lcid & 0xFFFF; // the upper bits name a sort order
    if (const char* tag = FindTag(detail::kLanguages, detail::kLanguageCount, language)) return tag;
    return FindTag(detail::kPrimaryLanguages, detail::kPrimaryLanguageCount, language & 0x3FF);
}

int EncodeUtf8(char32_t cp, char out[4]) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = ReplacementChar;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace qrvl::rtf

// The byte decoders' state machine, the charset map, symbol fonts, language
// tags, UTF-8 encoding and the HTML-safe check. (Every byte and pair of
// every page is compared with Python's codecs by codepage_check.py.)
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "codepage/codepage.h"

namespace {

using namespace qrvl::rtf;

// Kept outside 0 to 255 so that no byte value can be mistaken for it, which is why the steps are
// stored as int and not as unsigned char.
constexpr int Flush = -1; // a step that flushes the decoder instead of feeding a byte

// One row is a whole conversation with a freshly reset decoder. steps and counts run in parallel
// and must have the same length, and the counts must add up to the size of codePoints. For
// example, steps 0x82, 0x41 on page 932 with counts 0, 2 mean that the first byte is held back and
// the second brings out U+FFFD and 0x41 together.
struct DecodeCase {
    const char* name;
    int codePage;
    std::vector<int> steps;           // bytes, or Flush
    // 0 means the byte is being held for a later one. 2 means a byte that ended a broken sequence
    // and also yielded a code point of its own.
    std::vector<int> counts;          // code points written by each step
    std::vector<char32_t> codePoints; // everything written, in order
};

// The rows pin down how broken sequences recover. On page 932 an ASCII byte after a lead survives
// behind the U+FFFD, while 0xFF is swallowed with the lead. In UTF-8, 0xE0 0x80 0x80 gives counts
// 0, 2, 1: the first 0x80 cannot follow 0xE0, so it ends that sequence with one U+FFFD and then
// counts as a stray byte with another, and the last 0x80 is stray too. Names must stay unique
// after the clean-up done in the instantiation below, because they become test names.
const DecodeCase DecodeCases[] = {
    // Single-byte pages: one code point per byte, U+FFFD where undefined.
    {"1252 euro, undefined 0x81, Y diaeresis", 1252, {0x80, 0x81, 0x9F}, {1, 1, 1}, {0x20AC, 0xFFFD, 0x178}},
    {"1252 ASCII and NUL", 1252, {0x41, 0x00}, {1, 1}, {0x41, 0x00}},
    {"1250 S caron, c caron", 1250, {0x8A, 0xE8}, {1, 1}, {0x160, 0x10D}},
    {"1251 capital A", 1251, {0xC0}, {1}, {0x410}},
    {"1253 alpha", 1253, {0xE1}, {1}, {0x3B1}},
    {"1254 g breve", 1254, {0xF0}, {1}, {0x11F}},
    {"1255 alef", 1255, {0xE0}, {1}, {0x5D0}},
    {"1256 alef", 1256, {0xC7}, {1}, {0x627}},
    {"1257 a ogonek", 1257, {0xE0}, {1}, {0x105}},
    {"1258 combining hook", 1258, {0xD2}, {1}, {0x309}},
    {"874 ko kai, undefined 0xDB", 874, {0xA1, 0xDB}, {1, 1}, {0xE01, 0xFFFD}},
    {"437 full block", 437, {0xDB}, {1}, {0x2588}},
    {"850 dotless i", 850, {0xD5}, {1}, {0x131}},
    {"852 e caron", 852, {0xD8}, {1}, {0x11B}},
    {"866 capital A", 866, {0x80}, {1}, {0x410}},
    {"10000 bullet, euro", 10000, {0xA5, 0xDB}, {1, 1}, {0x2022, 0x20AC}},
    {"single-byte flush has nothing to end", 1252, {0x41, Flush}, {1, 0}, {0x41}},
    // Double-byte pages: the lead waits for its trail, even across calls.
    {"932 hiragana a", 932, {0x82, 0xA0}, {0, 1}, {0x3042}},
    {"932 halfwidth katakana alone", 932, {0xB1}, {1}, {0xFF71}},
    {"932 lead as trail", 932, {0x82, 0x82}, {0, 1}, {0xFF42}},
    {"932 lead flushed", 932, {0x82, Flush}, {0, 1}, {0xFFFD}},
    {"932 lead flushed, then text", 932, {0x82, Flush, 0x41}, {0, 1, 1}, {0xFFFD, 0x41}},
    {"932 undefined pair with ASCII trail", 932, {0x82, 0x41}, {0, 2}, {0xFFFD, 0x41}},
    {"932 lead before a line feed", 932, {0x82, 0x0A}, {0, 2}, {0xFFFD, 0x0A}},
    {"932 invalid high trail consumed", 932, {0x82, 0xFF}, {0, 1}, {0xFFFD}},
    {"932 pair then ASCII", 932, {0x82, 0xA0, 0x42}, {0, 1, 1}, {0x3042, 0x42}},
    {"10001 decodes with 932", 10001, {0x82, 0xA0}, {0, 1}, {0x3042}},
    {"936 zhong", 936, {0xD6, 0xD0}, {0, 1}, {0x4E2D}},
    {"936 undefined 0x80", 936, {0x80}, {1}, {0xFFFD}},
    {"949 ga", 949, {0xB0, 0xA1}, {0, 1}, {0xAC00}},
    {"950 zhong", 950, {0xA4, 0xA4}, {0, 1}, {0x4E2D}},
    {"1361 ga", 1361, {0x88, 0x61}, {0, 1}, {0xAC00}},
    // UTF-8: sequences across calls, one U+FFFD per maximal invalid part.
    {"utf-8 three bytes", 65001, {0xE4, 0xB8, 0xAD}, {0, 0, 1}, {0x4E2D}},
    {"utf-8 four bytes", 65001, {0xF0, 0x9F, 0x98, 0x80}, {0, 0, 0, 1}, {0x1F600}},
    {"utf-8 two bytes", 65001, {0xC3, 0xA9}, {0, 1}, {0xE9}},
    {"utf-8 unfinished, flushed", 65001, {0xE4, 0xB8, Flush}, {0, 0, 1}, {0xFFFD}},
    {"utf-8 cut by ASCII", 65001, {0xE4, 0xB8, 0x41}, {0, 0, 2}, {0xFFFD, 0x41}},
    {"utf-8 cut by a new start", 65001, {0xE4, 0xE4, 0xB8, 0xAD}, {0, 1, 0, 1}, {0xFFFD, 0x4E2D}},
    {"utf-8 overlong two bytes", 65001, {0xC0, 0x80}, {1, 1}, {0xFFFD, 0xFFFD}},
    {"utf-8 overlong three bytes", 65001, {0xE0, 0x80, 0x80}, {0, 2, 1}, {0xFFFD, 0xFFFD, 0xFFFD}},
    {"utf-8 surrogate", 65001, {0xED, 0xA0, 0x80}, {0, 2, 1}, {0xFFFD, 0xFFFD, 0xFFFD}},
    {"utf-8 above U+10FFFF", 65001, {0xF4, 0x90, 0x80, 0x80}, {0, 2, 1, 1}, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
    {"utf-8 lone continuation", 65001, {0x80}, {1}, {0xFFFD}},
    {"utf-8 byte 0xFF", 65001, {0xFF}, {1}, {0xFFFD}},
    {"utf-8 largest", 65001, {0xF4, 0x8F, 0xBF, 0xBF}, {0, 0, 0, 1}, {0x10FFFF}},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Holds no state: each row runs as its own test with its own decoder, so one row cannot leave a
// pending byte to the next.
class DecodeTable : public testing::TestWithParam<DecodeCase> {};

// Checks the count after each step as well as the final sequence, so a code point delivered too
// early or too late fails even when the overall output is right.
TEST_P(DecodeTable, StepsGiveTheCodePoints) {
    const DecodeCase& c = GetParam();
    // The loop indexes counts by the position in steps, so a shorter counts would be read past its
    // end. The assertion leaves the test before that can happen.
    ASSERT_EQ(c.steps.size(), c.counts.size()) << "bad case";
    ByteDecoder d;
    ASSERT_TRUE(DecoderReset(d, c.codePage));
    // The decoder reports the page that was asked for, even when it borrows another page's table:
    // the 10001 row expects 10001 here although its bytes decode as in 932.
    EXPECT_EQ(d.codePage, c.codePage);
    std::vector<char32_t> got;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        // 0xDEAD is a surrogate value that no row expects, so a slot that is counted but never
        // written shows up as a mismatch in got.
        char32_t out[2] = {0xDEAD, 0xDEAD};
        // Flush has to be recognised before the cast, which would turn -1 into the ordinary byte
        // 0xFF.
        int n = c.steps[i] == Flush ? DecoderFlush(d, out) : DecodeByte(d, static_cast<unsigned char>(c.steps[i]), out);
        EXPECT_EQ(n, c.counts[i]) << "step " << i;
        // The expectation above does not stop the test, so k < 2 keeps a wrong count from reading
        // beyond out.
        for (int k = 0; k < n && k < 2; ++k) got.push_back(out[k]);
    }
    EXPECT_EQ(got, c.codePoints);
    char32_t out[2];
    // A flush returns 0 only when nothing was waiting. A row whose bytes end in the middle of a
    // sequence therefore needs Flush as its last step, or it fails here.
    EXPECT_EQ(DecoderFlush(d, out), 0) << "nothing may stay pending after the case";
}

// The third argument builds the name of each test from its row, so a single row can be picked with
// a test filter.
INSTANTIATE_TEST_SUITE_P(CodePage, DecodeTable, testing::ValuesIn(DecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& param) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other character becomes an underscore: "utf-8 cut by ASCII" turns
                             // into "utf_8_cut_by_ASCII".
                             std::string name;
                             // The cast inside the loop matters because isalnum is undefined for
                             // negative values, which a plain char can have.
                             for (const char* p = param.param.name; *p; ++p)
                                 name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

// 0xA0 is chosen because it would complete the held 0x82 to U+3042 on page 932. Getting U+00A0
// shows that the change of page discarded the lead along with the old table.
TEST(CodePage, ResetDropsAPendingLead) {
    ByteDecoder d;
    ASSERT_TRUE(DecoderReset(d, 932));
    char32_t out[2];
    ASSERT_EQ(DecodeByte(d, 0x82, out), 0);
    EXPECT_TRUE(DecoderPending(d));
    ASSERT_TRUE(DecoderReset(d, 1252));
    EXPECT_FALSE(DecoderPending(d));
    ASSERT_EQ(DecodeByte(d, 0xA0, out), 1);
    EXPECT_EQ(out[0], U'\u00A0');
}

// A decoder must be usable without any call to DecoderReset. Byte 0x80 is a telling probe, since
// 1252 maps it to the euro sign while Latin-1 would give U+0080.
TEST(CodePage, DefaultDecoderIs1252) {
    ByteDecoder d;
    char32_t out[2];
    ASSERT_EQ(DecodeByte(d, 0x80, out), 1);
    EXPECT_EQ(out[0], U'\u20AC');
    EXPECT_EQ(d.codePage, 1252);
}

// A refused page still leaves a working decoder. The false result and the codePage of 1252 are how
// a caller learns that its page was not taken.
TEST(CodePage, UnsupportedPageDecodesAs1252) {
    for (int page : {0, 1, 42, 1200, 12345, 65000, -1, 10003}) {
        ByteDecoder d;
        // Starting from 932 proves that the failed reset really switches tables: had 932 stayed
        // active, 0x82 would be held with a count of 0 instead of giving U+201A at once.
        DecoderReset(d, 932);
        EXPECT_FALSE(DecoderReset(d, page)) << page;
        EXPECT_FALSE(IsSupportedCodePage(page)) << page;
        EXPECT_EQ(d.codePage, 1252) << page;
        char32_t out[2];
        ASSERT_EQ(DecodeByte(d, 0x82, out), 1) << page;
        EXPECT_EQ(out[0], U'\u201A') << page;
    }
}

// Losing one of these pages would not stop decoding, because a failed reset falls back to 1252 and
// produces wrong text, so support is checked by itself.
TEST(CodePage, RequiredPagesAreSupported) {
    for (int page : {437,  850,  852,  866,   874,   1250,  1251, 1252, 1253, 1254, 1255,
                     1256, 1257, 1258, 10000, 10001, 65001, 932,  936,  949,  950,  1361})
        EXPECT_TRUE(IsSupportedCodePage(page)) << page;
}

// The waiting lead lives in the decoder and not in the input buffer, so a run may end anywhere.
// The first run has two bytes but returns 1, and the second completes U+3042 before its own B.
TEST(CodePage, DecodeBytesKeepsALeadBetweenRuns) {
    ByteDecoder d;
    DecoderReset(d, 932);
    // Brace lists of characters carry no terminating NUL, so sizeof is exactly the number of bytes
    // to decode.
    const unsigned char first[] = {'A', 0x82};
    const unsigned char second[] = {0xA0, 'B'};
    // In the table above a byte yields at most two code points, so a run of two bytes needs room
    // for no more than four.
    char32_t out[8];
    ASSERT_EQ(DecodeBytes(d, first, sizeof first, out), 1u);
    EXPECT_EQ(out[0], U'A');
    ASSERT_EQ(DecodeBytes(d, second, sizeof second, out), 2u);
    EXPECT_EQ(out[0], U'\u3042');
    EXPECT_EQ(out[1], U'B');
}

// One decoder serves all values without a reset in between, so a byte left pending after one value
// would also spoil the next.
TEST(CodePage, Utf8RoundTripsEveryScalarValue) {
    ByteDecoder d;
    DecoderReset(d, CodePageUtf8);
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // EncodeUtf8 writes U+FFFD for surrogates, so they could not come back as themselves.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        char bytes[4];
        int len = EncodeUtf8(cp, bytes);
        char32_t out[2];
        int n = 0;
        // n ends up with the count of the last byte, the one that completes the sequence.
        for (int i = 0; i < len; ++i) n = DecodeByte(d, static_cast<unsigned char>(bytes[i]), out);
        // Over a million values pass through here, so the test stops at the first failure instead
        // of reporting each one.
        ASSERT_EQ(n, 1) << std::hex << unsigned{cp};
        ASSERT_EQ(out[0], cp) << std::hex << unsigned{cp};
    }
}

// Also used for the \ansicpg parameters below, where charset holds the raw parameter and codePage
// the page expected from it.
struct CharsetCase {
    int charset;
    int codePage;
};

// Not every result is a page to decode with. Charset 1 gives 0, which DecoderReset refuses,
// charset 2 gives the marker CharsetSymbol, and -1 stands for no usable page, so callers must tell
// these apart before resetting a decoder.
TEST(CodePage, CharsetMap) {
    const CharsetCase cases[] = {
        {0, 1252},
        {1, 0},
        {2, CharsetSymbol},
        {77, 10000},
        {78, 10001},
        {128, 932},
        {129, 949},
        {130, 1361},
        {134, 936},
        {136, 950},
        {161, 1253},
        {162, 1254},
        {163, 1258},
        {177, 1255},
        {178, 1256},
        {186, 1257},
        {204, 1251},
        {222, 874},
        {238, 1250},
        {254, 437},
        {255, 850},
        {85, 10006},
        {89, 10007},
        {88, 10029},
        // Unknown charsets, and known ones whose page we cannot decode.
        {3, -1},
        {79, -1},
        {80, -1},
        {81, -1},
        {999, -1},
        {-5, -1},
    };
    for (const CharsetCase& c : cases) EXPECT_EQ(CodePageForCharset(c.charset), c.codePage) << c.charset;
}

// Page numbers above 32767 can arrive as negative 16-bit values and are brought back by adding
// 65536: -535 becomes 65001 and -32768 becomes 32768. -40000 does not fit in 16 bits, so it is
// returned unchanged.
TEST(CodePage, ParameterOfAnsicpg) {
    const CharsetCase cases[] = {{-535, 65001},  {1252, 1252},    {0, 0},
                                 {65001, 65001}, {-32768, 32768}, {-40000, -40000}};
    for (const CharsetCase& c : cases) EXPECT_EQ(CodePageFromParameter(c.charset), c.codePage) << c.charset;
}

struct SymbolCase {
    SymbolFont font;
    unsigned char byte;
    char32_t expected;
};

// Besides the plain pairs, the rows fix the fallbacks. Undefined bytes such as 0x80 in Symbol give
// U+FFFD, Webdings and Other move a byte into the private use area (0x41 becomes 0xF041), a space
// stays a space, and None returns the byte itself.
TEST(SymbolFonts, KnownPairs) {
    const SymbolCase cases[] = {
        {SymbolFont::Symbol, 0x61, 0x3B1},      {SymbolFont::Symbol, 0x41, 0x391},
        {SymbolFont::Symbol, 0x57, 0x3A9},      {SymbolFont::Symbol, 0x77, 0x3C9},
        {SymbolFont::Symbol, 0x6D, 0x3BC},      {SymbolFont::Symbol, 0x70, 0x3C0},
        {SymbolFont::Symbol, 0x53, 0x3A3},      {SymbolFont::Symbol, 0x44, 0x394},
        {SymbolFont::Symbol, 0xB7, 0x2022},     {SymbolFont::Symbol, 0xA5, 0x221E},
        {SymbolFont::Symbol, 0xD6, 0x221A},     {SymbolFont::Symbol, 0xE5, 0x2211},
        {SymbolFont::Symbol, 0xF2, 0x222B},     {SymbolFont::Symbol, 0xB1, 0xB1},
        {SymbolFont::Symbol, 0xAE, 0x2192},     {SymbolFont::Symbol, 0xA3, 0x2264},
        {SymbolFont::Symbol, 0xB3, 0x2265},     {SymbolFont::Symbol, 0xB9, 0x2260},
        {SymbolFont::Symbol, 0x22, 0x2200},     {SymbolFont::Symbol, 0x24, 0x2203},
        {SymbolFont::Symbol, 0xCE, 0x2208},     {SymbolFont::Symbol, 0xB4, 0xD7},
        {SymbolFont::Symbol, 0xB8, 0xF7},       {SymbolFont::Symbol, 0x2D, 0x2212},
        {SymbolFont::Symbol, 0x20, 0x20},       {SymbolFont::Symbol, 0x35, 0x35},
        {SymbolFont::Symbol, 0x80, 0xFFFD},     {SymbolFont::Symbol, 0x09, 0x09},
        {SymbolFont::Wingdings, 0xFC, 0x2714},  {SymbolFont::Wingdings, 0xA7, 0x25AA},
        {SymbolFont::Wingdings, 0xD8, 0x2B9A},  {SymbolFont::Wingdings, 0x6C, 0x25CF},
        {SymbolFont::Wingdings, 0x6E, 0x25A0},  {SymbolFont::Wingdings, 0x6F, 0x25A1},
        {SymbolFont::Wingdings, 0x71, 0x2751},  {SymbolFont::Wingdings, 0x76, 0x2756},
        {SymbolFont::Wingdings, 0x4A, 0x263A},  {SymbolFont::Wingdings, 0x22, 0x2702},
        {SymbolFont::Wingdings, 0x9F, 0x2022},  {SymbolFont::Wingdings, 0x81, 0x2460},
        {SymbolFont::Wingdings, 0x8C, 0x2776},  {SymbolFont::Wingdings, 0x28, 0x1F57F},
        {SymbolFont::Wingdings, 0x21, 0x1F589}, {SymbolFont::Wingdings, 0xAB, 0x2605},
        {SymbolFont::Wingdings, 0xE8, 0x1F87A}, {SymbolFont::Wingdings, 0xEF, 0x21E6},
        {SymbolFont::Wingdings, 0xFF, 0xFFFD},  {SymbolFont::Webdings, 0x61, 0xF061},
        {SymbolFont::Webdings, 0x20, 0x20},     {SymbolFont::None, 0xE9, 0xE9},
        {SymbolFont::Other, 0x41, 0xF041},      {SymbolFont::Other, 0xB7, 0xF0B7},
        {SymbolFont::Other, 0x20, 0x20},
    };
    for (const SymbolCase& c : cases)
        EXPECT_EQ(DecodeSymbol(c.font, c.byte), c.expected)
            << "font " << static_cast<int>(c.font) << " byte " << std::hex << int{c.byte};
}

// A symbol font's character may also arrive as 0xF000 plus its byte, and then the low byte is
// looked up: 0xF0B7 in Symbol is byte 0xB7, the bullet U+2022. 0xF01F and 0xF100 lie just outside
// 0xF020 to 0xF0FF and pass through, as does everything under None.
TEST(SymbolFonts, PrivateUseCodePoints) {
    struct Case {
        SymbolFont font;
        char32_t in, expected;
    };
    const Case cases[] = {
        {SymbolFont::Symbol, 0xF0B7, 0x2022},    {SymbolFont::Wingdings, 0xF0A7, 0x25AA},
        {SymbolFont::Wingdings, 0xF0D8, 0x2B9A}, {SymbolFont::None, 0xF0B7, 0xF0B7},
        {SymbolFont::Symbol, 0x41, 0x41},        {SymbolFont::Symbol, 0xF100, 0xF100},
        {SymbolFont::Symbol, 0xF01F, 0xF01F},    {SymbolFont::Webdings, 0xF061, 0xF061},
        {SymbolFont::Other, 0xF041, 0xF041},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeSymbolCodePoint(c.font, c.in), c.expected) << std::hex << unsigned{c.in};
}

// A recognised name decides by itself, whatever the charset, and ignores case, outer spaces and a
// closing semicolon. Only whole names match, so "Wingdings 2" and "Symbo" do not. For an unmatched
// name, charset 2 gives Other and charset 0 gives None.
TEST(SymbolFonts, FontNames) {
    struct Case {
        const char* name;
        int charset;
        SymbolFont expected;
    };
    const Case cases[] = {
        {"Symbol", 2, SymbolFont::Symbol},
        {"Symbol", 0, SymbolFont::Symbol},
        {"symbol;", 0, SymbolFont::Symbol},
        {" Wingdings ", 0, SymbolFont::Wingdings},
        {"WEBDINGS", 2, SymbolFont::Webdings},
        {"Wingdings 2", 2, SymbolFont::Other},
        {"Wingdings 2", 0, SymbolFont::None},
        {"Times New Roman", 0, SymbolFont::None},
        {"Arial", 2, SymbolFont::Other},
        {"", 2, SymbolFont::Other},
        {"Zapf Dingbats", 2, SymbolFont::Other},
        {"Symbo", 0, SymbolFont::None},
        {"", 0, SymbolFont::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SymbolFontForName(c.name, c.charset), c.expected) << c.name << " charset " << c.charset;
}

// Bits above the low 16 do not affect the tag: 0x10407 gets the same one as 0x0407. Unknown, zero
// and negative identifiers give a null pointer and not an empty string, so callers must check
// before printing.
TEST(LanguageTags, Identifiers) {
    struct Case {
        int lcid;
        const char* tag; // nullptr: unknown
    };
    const Case cases[] = {
        {0x0409, "en-US"},  {0x0411, "ja-JP"},      {0x0405, "cs-CZ"},      {0x0804, "zh-CN"},   {0x0404, "zh-TW"},
        {0x0809, "en-GB"},  {0x0407, "de-DE"},      {0x10407, "de-DE"},     {0x0004, "zh-Hans"}, {0x7C04, "zh-Hant"},
        {0x2409, "en-029"}, {0x081A, "sr-Latn-CS"}, {0x0C1A, "sr-Cyrl-CS"}, {0x0419, "ru-RU"},   {0x040D, "he-IL"},
        {0x7C09, "en"},     {0x7C07, "de"},         {0x0400, nullptr},      {0x07FF, nullptr},   {0, nullptr},
        {-1, nullptr},      {0x7FFFFFFF, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = LanguageTag(c.lcid);
        if (c.tag == nullptr) {
            EXPECT_EQ(got, nullptr) << std::hex << c.lcid;
        } else {
            ASSERT_NE(got, nullptr) << std::hex << c.lcid;
            // Compares the text, because equal tags need not share one address.
            EXPECT_STREQ(got, c.tag) << std::hex << c.lcid;
        }
    }
}

// The rows sit on both sides of each change in length (0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
// 0x10000). Surrogates and values above 0x10FFFF are encoded as U+FFFD, so the output is valid
// UTF-8 even for them.
TEST(Utf8, Encoding) {
    struct Case {
        char32_t cp;
        const char* bytes;
    };
    const Case cases[] = {
        {0x00, "\x00"},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // Four bytes is the longest encoding and leaves no room for a terminator, so the returned
        // length is the only way to know where the bytes end.
        char out[4];
        int len = EncodeUtf8(c.cp, out);
        // strlen sees an empty string in the row for U+0000, whose encoding is a single zero byte,
        // so that length is given by hand.
        std::size_t want = c.cp == 0 ? 1 : std::strlen(c.bytes);
        // Has to stop the test on a mismatch, since the comparison below reads want bytes from out
        // and some of them might never have been written.
        ASSERT_EQ(static_cast<std::size_t>(len), want) << std::hex << unsigned{c.cp};
        EXPECT_EQ(std::string(out, want), std::string(c.bytes, want)) << std::hex << unsigned{c.cp};
    }
}

// Tab and line feed are the only control characters accepted; carriage return is refused. The
// other refusals are 0x7F to 0x9F, surrogates, values above 0x10FFFF and the noncharacters, which
// are 0xFDD0 to 0xFDEF and any value whose low 16 bits are 0xFFFE or 0xFFFF, such as 0x1FFFE. The
// rows test the neighbours of these ranges to catch limits that are off by one.
TEST(Html, SafeCodePoints) {
    struct Case {
        char32_t cp;
        bool safe;
    };
    const Case cases[] = {
        {0x00, false},     {0x01, false},     {0x08, false},     {0x09, true},     {0x0A, true},     {0x0B, false},
        {0x0C, false},     {0x0D, false},     {0x1F, false},     {0x20, true},     {0x7E, true},     {0x7F, false},
        {0x80, false},     {0x9F, false},     {0xA0, true},      {0xD7FF, true},   {0xD800, false},  {0xDFFF, false},
        {0xE000, true},    {0xFDCF, true},    {0xFDD0, false},   {0xFDEF, false},  {0xFDF0, true},   {0xFFFD, true},
        {0xFFFE, false},   {0xFFFF, false},   {0x10000, true},   {0x1FFFE, false}, {0x1FFFF, false}, {0x10FFFD, true},
        {0x10FFFE, false}, {0x10FFFF, false}, {0x110000, false}, {0x1F600, true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsHtmlSafeCodePoint(c.cp), c.safe) << std::hex << unsigned{c.cp};
}

} // namespace

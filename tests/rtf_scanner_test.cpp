// The shared RTF reader and scanner: tokens, modes, sources, offsets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rtf/byte_class.h"
#include "rtf/byte_source.h"
#include "rtf/scanner.h"

namespace qrvl::rtf {
namespace {

// Checks the RTF scanner, its byte sources and its byte classes by comparing short printed token
// lists with expected strings. Scan opens the input as memory, a temporary file or a callback,
// pulls tokens until End, prints them through Describe and plays the consumer by switching the
// scanner to Hex or Payload mode. Because it joins neighbouring text and payload pieces, one
// expected string serves for different block sizes. Tests that need offsets, token fields or mode
// switches at odd moments drive a Scanner or ByteSource directly. In both cases the source is
// opened first, then the scanner is started, and a mode is set before the NextToken call it should
// affect.
enum class Source { Memory, File, Callback };

// The defaults give a raw, in-memory scan in whole blocks with merged text, so a test sets just
// what it varies.
struct Options {
    InputMode mode = InputMode::Raw;
    Source source = Source::Memory;
    std::size_t chunk = 0;       // chunkLimit; 0 for whole blocks
    bool offsets = false;        // append @offset to every token
    std::string_view stops = {}; // extra text stops
    // Bytes of this value and above become text stops too; 256 is above the largest byte value, so
    // the default adds none.
    unsigned stopsFrom = 256;
    std::size_t bufferSize = SourceBufferSize;
};

// Cursor for the callback source. It holds a view, so the input must outlive the scan; at stays
// between 0 and bytes.size().
struct Feed {
    std::string_view bytes;
    std::size_t at = 0;
};

// Hands out at most size bytes and moves the cursor. Once the input is used up, n is 0, and that
// zero return is how the source learns of the end.
long long FeedRead(void* buffer, std::size_t size, void* user) {
    auto& f = *static_cast<Feed*>(user);
    std::size_t n = std::min(size, f.bytes.size() - f.at);
    std::memcpy(buffer, f.bytes.data() + f.at, n);
    f.at += n;
    return static_cast<long long>(n);
}

// Renders bytes so that control characters and high bytes are visible in failure messages: a NUL
// becomes <00>, byte 233 becomes <e9>.
std::string Printable(const unsigned char* p, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = p[i];
        if (c >= 32 && c < 127) {
            s += static_cast<char>(c);
        } else {
            // The longest result is four characters plus the terminator, as in <0a>.
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02x>", c);
            s += hex;
        }
    }
    return s;
}

// Turns the current token into the notation of the expected strings. The name is read from the
// scanner and text through the token's pointer, so it has to run before the next NextToken call.
std::string Describe(const Scanner& sc) {
    const Token& t = sc.token;
    char hex[8];
    switch (t.kind) {
    case TokenKind::End: return "$";
    case TokenKind::GroupOpen: return "{";
    case TokenKind::GroupClose: return "}";
    case TokenKind::ControlWord: {
        std::string s = "\\" + std::string(TokenName(sc));
        // The plus comes between the name and the parameter, so a cut name with parameter -5 ends
        // in "+-5".
        if (t.nameCut) s += "+";
        if (t.hasParameter) {
            // A minus with digits shows up in the number itself, as in \li-720. A minus without
            // digits leaves hasParameter false and is printed alone, as in \li-.
            s += std::to_string(t.parameter);
        } else if (t.negative) {
            s += "-";
        }
        return s;
    }
    case TokenKind::ControlSymbol: return "\\" + Printable(&t.symbol, 1);
    case TokenKind::Text: return "T(" + Printable(t.data, t.size) + ")";
    case TokenKind::HexByte: std::snprintf(hex, sizeof hex, "H(%02x)", t.symbol); return hex;
    case TokenKind::BadHexDigit: return "Bad(" + Printable(&t.symbol, 1) + ")";
    case TokenKind::Payload: return "P(" + Printable(t.data, t.size) + ")";
    case TokenKind::CutWord: return "Cut";
    }
    return "?";
}

// Scans all of input with a small consumer: \' switches to Hex, \binN to a
// payload of N bytes. Adjacent text runs and payload pieces are merged
// (where runs are cut does not matter), unless offsets are shown.
std::string Scan(std::string_view input, const Options& o = {}) {
    Scanner sc;
    // The source is given this memory as its block, so it has to live until the last NextToken
    // call below.
    std::vector<unsigned char> buffer(o.bufferSize);
    Feed feed{input};
    std::FILE* file = nullptr;
    switch (o.source) {
    case Source::Memory:
        SourceOpenMemory(sc.in, input.data(), input.size(), o.mode, buffer.data(), buffer.size());
        break;
    case Source::File:
        file = std::tmpfile();
        EXPECT_NE(nullptr, file);
        // EXPECT_NE does not leave the function, and the ASSERT forms need a void one, so the null
        // file is turned away here.
        if (file == nullptr) return "no tmpfile";
        std::fwrite(input.data(), 1, input.size(), file);
        // A stream must be repositioned between writing and reading, and the scan has to start at
        // the first byte.
        std::rewind(file);
        SourceOpenFile(sc.in, file, o.mode, buffer.data(), buffer.size());
        break;
    case Source::Callback: SourceOpenCallback(sc.in, FeedRead, &feed, o.mode, buffer.data(), buffer.size()); break;
    }
    sc.in.chunkLimit = o.chunk;
    EXPECT_TRUE(ScannerStart(sc, o.stops, o.stopsFrom));
    std::string out;
    TokenKind last = TokenKind::End;
    // The bound turns a scanner that never reports End into a failed comparison instead of a hang.
    // The longest input scanned here stays below 280,000 bytes, so correct runs finish well before
    // it.
    for (int guard = 0; guard < 1000000; ++guard) {
        TokenKind k = NextToken(sc);
        std::string d = Describe(sc);
        // A line end inside text, or a block end, splits one run into several tokens. With offsets
        // on, every piece stays separate because each has its own start.
        bool merge = !o.offsets && k == last && (k == TokenKind::Text || k == TokenKind::Payload) && !out.empty();
        if (merge) {
            // Strips the two leading and one trailing characters of the wrapper and inserts the
            // rest before the last parenthesis: "T(a)" followed by "T(bc)" takes substr(2, 2),
            // "bc", and becomes "T(abc)".
            out.insert(out.size() - 1, d.substr(2, d.size() - 3));
        } else {
            if (!out.empty()) out += ' ';
            out += d;
            if (o.offsets) {
                out += '@';
                out += std::to_string(sc.token.offset);
            }
        }
        last = k;
        if (k == TokenKind::End) break;
        // The scanner reports \' as an ordinary control symbol. Unless the mode changes before the
        // next call, the two digits would come back as text.
        if (k == TokenKind::ControlSymbol && sc.token.symbol == '\'') sc.mode = ScanMode::Hex;
        // Without a parameter there is no length, so a bare \bin leaves the mode alone.
        if (k == TokenKind::ControlWord && TokenName(sc) == "bin" && sc.token.hasParameter) {
            sc.mode = ScanMode::Payload;
            // A count of zero is allowed: after \bin0 the next token is already normal text.
            // Nothing here resets the mode, since the scanner leaves Payload by itself.
            sc.payloadLeft = sc.token.magnitude;
        }
    }
    // End stays End.
    EXPECT_EQ(TokenKind::End, NextToken(sc));
    // Closed after the extra NextToken call above, which may still go to the file.
    if (file != nullptr) std::fclose(file);
    return out;
}

// The input is a std::string so that a row can hold a NUL byte by giving its length, as the
// a-NUL-b row does.
struct TokenCase {
    std::string input;
    std::string tokens;
};

// Expected tokens for raw input. Parameters keep their low 32 bits: 12345678901 leaves 3755744309,
// which as a signed value is -539222987. In \'4{1} the first digit waits while the brace is
// reported, so H(41) comes after it. A bad hex digit is reported but not consumed, which is why g
// appears again as text, and a lone digit at the end of input yields no token.
const TokenCase TokenCases[] = {
    // Groups, text, line ends between tokens.
    {"", "$"},
    {"{}", "{ } $"},
    {"abc", "T(abc) $"},
    {"a\nb\r\nc", "T(abc) $"},
    {"{a}{b}", "{ T(a) } { T(b) } $"},
    {std::string("a\0b", 3), "T(a<00>b) $"},
    {"\x80\xff x", "T(<80><ff> x) $"},
    // Control words: name, sign, digits, one blank as delimiter.
    {"\\b", "\\b $"},
    {"\\par", "\\par $"},
    {"\\b x", "\\b T(x) $"},
    {"\\b  x", "\\b T( x) $"},
    {"\\b0x", "\\b0 T(x) $"},
    {"\\fs24 x", "\\fs24 T(x) $"},
    {"\\fs24x", "\\fs24 T(x) $"},
    {"\\li-720 x", "\\li-720 T(x) $"},
    {"\\li-x", "\\li- T(x) $"},
    {"\\li- x", "\\li- T(x) $"},
    {"\\li-  x", "\\li- T( x) $"},
    {"\\li--1", "\\li- T(-1) $"},
    {"\\b\\i", "\\b \\i $"},
    {"\\b{", "\\b { $"},
    {"\\b\n", "\\b $"},
    {"\\B\\Par", "\\B \\Par $"},
    {"\\b12345678901", "\\b-539222987 $"}, // wraps modulo 2^32
    {"\\b4294967297", "\\b1 $"},           // 2^32 + 1
    {"\\b-2147483648", "\\b-2147483648 $"},
    {"\\b\xe9", "\\b T(<e9>) $"}, // 233 is not a letter
    {"\\ab12cd", "\\ab12 T(cd) $"},
    // Control symbols: any byte that is not a letter.
    {"\\{\\}\\\\", "\\{ \\} \\\\ $"},
    {"\\*\\foo", "\\* \\foo $"},
    {"\\\n", "\\<0a> $"},
    {"\\ ", "\\  $"},
    {"\\1", "\\1 $"},
    {"\\-", "\\- $"},
    {"\\~x", "\\~ T(x) $"},
    // Words cut off by the end of the input.
    {"\\", "Cut $"},
    {"a\\", "T(a) Cut $"},
    {"\\li-", "Cut $"},
    {"\\li12", "\\li12 $"},
    // Hex bytes (the consumer switches to Hex after \').
    {"\\'41", "\\' H(41) $"},
    {"\\'e9\\'A9", "\\' H(e9) \\' H(a9) $"},
    {"\\'4\n1", "\\' H(41) $"},
    {"\\'4{1}", "\\' { H(41) } $"},
    {"\\'4\\b 1", "\\' \\b H(41) $"},
    {"\\'4g", "\\' Bad(g) T(g) $"},
    {"\\' 41", "\\' Bad( ) T( 41) $"},
    {"\\'4", "\\' $"},
    {"\\'414", "\\' H(41) T(4) $"},
    // Payload (the consumer switches to Payload after \binN).
    {"\\bin3 a{b}", "\\bin3 P(a{b) } $"},
    {"\\bin3 \\\r\n", "\\bin3 P(\\<0d><0a>) $"},
    {"\\bin0 x", "\\bin0 T(x) $"},
    {"\\bin5 ab", "\\bin5 P(ab) $"},
    {"\\bin", "\\bin $"},
};

TEST(RtfScanner, TokenTable) {
    for (const TokenCase& c : TokenCases) EXPECT_EQ(c.tokens, Scan(c.input)) << "input: " << c.input;
}

// Small blocks put a block end inside names, numbers, hex pairs and payloads. The result must not
// depend on that, nor on the kind of source.
TEST(RtfScanner, ChunkedReadsEqualWholeReads) {
    for (const TokenCase& c : TokenCases) {
        for (Source source : {Source::Memory, Source::File, Source::Callback}) {
            for (std::size_t chunk : {1, 2, 3, 5, 16, 17}) {
                Options o;
                o.source = source;
                o.chunk = chunk;
                EXPECT_EQ(c.tokens, Scan(c.input, o))
                    << "input: " << c.input << " chunk " << chunk << " source " << static_cast<int>(source);
            }
        }
    }
}

// Long inputs cross many blocks, and the vector scans meet every alignment.
TEST(RtfScanner, LongDocumentAcrossBlocks) {
    std::string input, expected;
    for (int i = 0; i < 3000; ++i) {
        // Built by appending: GCC 12 misreads literal + std::string chains at -O3.
        const std::string number = std::to_string(i);
        // Names have 1 to 40 letters, so some pass the 32 letters that are kept.
        std::string word(1 + static_cast<std::size_t>(i % 40), 'x');
        word[0] = 'w';
        std::string text = "text ";
        text += number;
        // Adds 0 to 36 dots. As 37 and 40 share no factor, a pair of name and text lengths comes
        // back only after 1480 groups.
        text.append(static_cast<std::size_t>(i % 37), '.');
        input += "{\\";
        input += word;
        input += number;
        input += ' ';
        input += text;
        input += '}';
        expected += "{ \\";
        expected += word.substr(0, 32);
        // Longer names are expected cut and marked, with the number intact: for i = 35 the word
        // has 36 letters and prints as w, 31 x's, then "+35".
        expected += word.size() > 32 ? "+" : "";
        expected += number;
        expected += " T(";
        // The blank written after the number is missing here because the scanner takes one blank
        // as the delimiter.
        expected += text;
        expected += ") } ";
    }
    expected += "$";
    for (std::size_t chunk : {0, 1, 7, 4096}) {
        Options o;
        o.chunk = chunk;
        EXPECT_EQ(expected, Scan(input, o)) << "chunk " << chunk;
        o.source = Source::File;
        // A buffer much smaller than the document makes the file source refill often, even when
        // chunk is 0 or larger than the buffer.
        o.bufferSize = 100;
        EXPECT_EQ(expected, Scan(input, o)) << "chunk " << chunk;
    }
}

// In legacy mode CRs are dropped and byte 1a ends the input, both before the scanner sees the
// bytes. So \b, CR, 1 is a finished word plus text in raw mode, but the single word \b1 in legacy
// mode. Payload lengths count the filtered bytes: \bin2 takes two LFs out of CR LF CR LF.
TEST(RtfScanner, InputModes) {
    struct ModeCase {
        std::string input;
        std::string raw;
        std::string legacy;
    };
    // Literals are split after \x1a where a hex digit follows, since the escape would otherwise
    // swallow the c and d.
    const ModeCase cases[] = {
        {"a\r\nb", "T(ab) $", "T(ab) $"},
        {"ab\x1a{cd}", "T(ab<1a>) { T(cd) } $", "T(ab) $"},
        {"\x1a", "T(<1a>) $", "$"},
        {"\\b\r1", "\\b T(1) $", "\\b1 $"},
        {"\\pa\rr", "\\pa T(r) $", "\\par $"},
        {"\\\r\n", "\\<0d> $", "\\<0a> $"},
        {"\\bin2 \r\n\r\n", "\\bin2 P(<0d><0a>) $", "\\bin2 P(<0a><0a>) $"},
        {"\\bin4 ab\x1a"
         "cd",
         "\\bin4 P(ab<1a>c) T(d) $", "\\bin4 P(ab) $"},
        {"\\'4\r1", "\\' H(41) $", "\\' H(41) $"},
        {"\r\r\r", "$", "$"},
    };
    for (const ModeCase& c : cases) {
        for (Source source : {Source::Memory, Source::File, Source::Callback}) {
            for (std::size_t chunk : {0, 1, 2}) {
                Options o;
                o.source = source;
                o.chunk = chunk;
                o.mode = InputMode::Raw;
                EXPECT_EQ(c.raw, Scan(c.input, o)) << "raw: " << c.input << " chunk " << chunk;
                o.mode = InputMode::LegacyText;
                EXPECT_EQ(c.legacy, Scan(c.input, o)) << "legacy: " << c.input << " chunk " << chunk;
            }
        }
    }
}

// An offset is where a token starts, and offsets need not rise from token to token: in the second
// case the hex byte is reported after the brace at 4 but carries 2, the place of its first digit.
TEST(RtfScanner, Offsets) {
    struct OffsetCase {
        std::string input;
        InputMode mode;
        std::string tokens;
    };
    const OffsetCase cases[] = {
        {"{\\b1 ab}\\'41", InputMode::Raw, "{@0 \\b1@1 T(ab)@5 }@7 \\'@8 H(41)@10 $@12"},
        {"\\'4\n{1}", InputMode::Raw, "\\'@0 {@4 H(41)@2 }@6 $@7"},
        {"\n\n\\par", InputMode::Raw, "\\par@2 $@6"},
        {"\\bin2 xy\\", InputMode::Raw, "\\bin2@0 P(xy)@6 Cut@8 $@9"},
        {"a\r\nb", InputMode::Raw, "T(a)@0 T(b)@3 $@4"},
        // The text stream counts the bytes it delivers: CRs are not counted.
        {"a\r\nb", InputMode::LegacyText, "T(a)@0 T(b)@2 $@3"},
        {"ab\x1a"
         "cd",
         InputMode::LegacyText, "T(ab)@0 $@2"},
    };
    for (const OffsetCase& c : cases) {
        Options o;
        o.mode = c.mode;
        o.offsets = true;
        EXPECT_EQ(c.tokens, Scan(c.input, o)) << "input: " << c.input;
    }
}

TEST(RtfScanner, OffsetsStayRightAcrossBlocks) {
    // Every token of a long input, read in blocks of 1 and 7, starts where
    // the whole read says it does.
    std::string input;
    // Each text is the single byte x, so no block end can split it. That matters because offsets
    // turn merging off, and a longer text would give more tokens in small blocks.
    for (int i = 0; i < 200; ++i) input += "{\\b" + std::to_string(i) + " x\\'4" + std::to_string(i % 10) + "}";
    Options whole;
    whole.offsets = true;
    std::string expected = Scan(input, whole);
    for (std::size_t chunk : {1, 7}) {
        Options o = whole;
        o.chunk = chunk;
        EXPECT_EQ(expected, Scan(input, o)) << "chunk " << chunk;
    }
}

// Exactly 32 letters fit; from 33 on the rest is skipped and nameCut is set, while a sign and
// number after the name are still read.
TEST(RtfScanner, LongNames) {
    const std::string n32(32, 'a'), n33(33, 'b');
    struct NameCase {
        std::string input;
        std::string tokens;
    };
    const NameCase cases[] = {
        {"\\" + n32 + "1 x", "\\" + n32 + "1 T(x) $"},
        {"\\" + n33 + "-5 x", "\\" + std::string(32, 'b') + "+-5 T(x) $"},
        {"\\" + std::string(15, 'c') + " x", "\\" + std::string(15, 'c') + " T(x) $"},
        {"\\" + std::string(16, 'c') + " x", "\\" + std::string(16, 'c') + " T(x) $"},
        {"\\" + std::string(17, 'c'), "\\" + std::string(17, 'c') + " $"},
        {"\\" + std::string(1000, 'z') + "7", "\\" + std::string(32, 'z') + "+7 $"},
    };
    for (const NameCase& c : cases) {
        for (std::size_t chunk : {0, 1, 5, 16}) {
            Options o;
            o.chunk = chunk;
            EXPECT_EQ(c.tokens, Scan(c.input, o)) << "chunk " << chunk;
        }
    }
}

// The name is kept zero-padded, so a consumer may read it in whole words.
TEST(RtfScanner, NameIsZeroPadded) {
    // The 30-letter name comes first so that its letters would show up behind "ab" if the name
    // were not cleared.
    const std::string input = "\\" + std::string(30, 'q') + " \\ab";
    for (std::size_t chunk : {0, 1}) {
        Scanner sc;
        // A raw memory source works without a buffer; legacy mode does not, as the SourceErrors
        // test checks.
        SourceOpenMemory(sc.in, input.data(), input.size(), InputMode::Raw, nullptr, 0);
        sc.in.chunkLimit = chunk;
        ASSERT_TRUE(ScannerStart(sc));
        ASSERT_EQ(TokenKind::ControlWord, NextToken(sc));
        ASSERT_EQ(TokenKind::ControlWord, NextToken(sc));
        EXPECT_EQ("ab", TokenName(sc));
        for (std::size_t i = 2; i < MaxNameLetters; ++i) EXPECT_EQ(0, sc.name[i]) << "at " << i;
    }
}

// A control word of any length runs in the reader's one block: the source
// makes the bytes as they are asked for, so nothing holds the whole word.
struct EndlessWord {
    std::uint64_t letters;
    std::uint64_t digits;
    std::uint64_t at = 0;
};

// Works out each byte from its position alone. With 2 letters and 3 digits, total is 8: position 0
// is the backslash, 1 and 2 are letters, 3 to 5 are nines, 6 is the blank and 7 is the x. Later
// calls return 0.
long long EndlessRead(void* buffer, std::size_t size, void* user) {
    auto& w = *static_cast<EndlessWord*>(user);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t n = 0;
    std::uint64_t total = 1 + w.letters + w.digits + 2; // "\" letters digits " x"
    while (n < size && w.at < total) {
        std::uint64_t i = w.at++;
        if (i == 0) {
            out[n++] = '\\';
        } else if (i <= w.letters) {
            // Letters start at position 1, so the first one is b, which the test looks for in
            // name[0].
            out[n++] = static_cast<unsigned char>('a' + i % 26);
        } else if (i <= w.letters + w.digits) {
            out[n++] = '9';
        } else {
            out[n++] = i == total - 2 ? ' ' : 'x';
        }
    }
    return static_cast<long long>(n);
}

// One case has a huge name, the other a huge number. Both go through a 4096-byte buffer, so the
// scanner has to carry its state from block to block rather than keep the word.
TEST(RtfScanner, HugeControlWordInFlatMemory) {
    const std::uint64_t mb50 = 50'000'000;
    struct HugeCase {
        std::uint64_t letters, digits;
    };
    for (HugeCase c : {HugeCase{mb50, 3}, HugeCase{2, 8'000'000}}) {
        EndlessWord word{c.letters, c.digits};
        Scanner sc;
        unsigned char buffer[4096];
        SourceOpenCallback(sc.in, EndlessRead, &word, InputMode::Raw, buffer, sizeof buffer);
        ASSERT_TRUE(ScannerStart(sc));
        ASSERT_EQ(TokenKind::ControlWord, NextToken(sc));
        EXPECT_EQ(std::min<std::uint64_t>(c.letters, MaxNameLetters), sc.token.nameLength);
        EXPECT_EQ(c.letters > MaxNameLetters, sc.token.nameCut);
        EXPECT_EQ('b', sc.name[0]);
        EXPECT_TRUE(sc.token.hasParameter);
        // The count covers all digits, even though the value has long since wrapped.
        EXPECT_EQ(c.digits, sc.token.digitCount);
        ASSERT_EQ(TokenKind::Text, NextToken(sc));
        EXPECT_EQ("x", std::string(reinterpret_cast<const char*>(sc.token.data), sc.token.size));
        // Offset of the x after the backslash, letters, digits and blank: 8,000,004 in the second
        // case. A miscount in any block would shift it.
        EXPECT_EQ(1 + c.letters + c.digits + 1, sc.token.offset);
        EXPECT_EQ(TokenKind::End, NextToken(sc));
    }
}

// A stop byte ends the run before it and then opens the next one, so "&&" gives two one-byte runs
// and no empty token. The bytes e9, ff and a0 stop because they are at or above stopsFrom, 160.
TEST(RtfScanner, ExtraTextStops) {
    struct StopCase {
        std::string input;
        std::string tokens;
    };
    const StopCase cases[] = {
        {"a&b<c\xe9"
         "d",
         "T(a) T(&b) T(<c) T(<e9>d) $"},
        {"&&", "T(&) T(&) $"},
        {"\xff\xa0 x\\b", "T(<ff>) T(<a0> x) \\b $"},
        {"plain words only", "T(plain words only) $"},
        {"0123456789abcdef0123456789&x", "T(0123456789abcdef0123456789) T(&x) $"},
    };
    for (const StopCase& c : cases) {
        // 100 is longer than any of these inputs, so block ends add no cuts of their own.
        for (std::size_t chunk : {0, 100}) {
            Options o;
            o.offsets = true; // no merging: the cuts are what is tested
            o.stops = "&<";
            o.stopsFrom = 160;
            o.chunk = chunk;
            std::string got = Scan(c.input, o);
            std::string bare;
            for (std::size_t i = 0; i < got.size(); ++i) {
                // Drops the offset but keeps the blank after it: "T(a)@0 T(&b)@1" becomes "T(a)
                // T(&b)". The inputs must not contain an at sign, or their text would be dropped
                // as well.
                if (got[i] == '@') {
                    while (i + 1 < got.size() && got[i + 1] != ' ') ++i;
                    continue;
                }
                bare += got[i];
            }
            EXPECT_EQ(c.tokens, bare) << "input: " << c.input;
        }
    }
    // A consumer that skips the text asks for runs cut at the syntax bytes only.
    {
        const std::string input =
            "a&b<c\xe9"
            "d\\par x&y";
        Scanner sc;
        SourceOpenMemory(sc.in, input.data(), input.size(), InputMode::Raw, nullptr, 0);
        ASSERT_TRUE(ScannerStart(sc, "&<", 160));
        // The flag can change between tokens without restarting the scanner; the extra stops stay
        // registered and count again once it is cleared.
        sc.syntaxStopsOnly = true;
        ASSERT_EQ(TokenKind::Text, NextToken(sc));
        // All seven bytes before \par arrive in one run, although &, < and e9 are registered
        // stops.
        EXPECT_EQ(7u, sc.token.size);
        ASSERT_EQ(TokenKind::ControlWord, NextToken(sc));
        sc.syntaxStopsOnly = false;
        ASSERT_EQ(TokenKind::Text, NextToken(sc));
        EXPECT_EQ(1u, sc.token.size) << "x, then &y";
    }
    Scanner sc;
    SourceOpenMemory(sc.in, "", 0, InputMode::Raw, nullptr, 0);
    // Seven extra stops are the most that fit. The same scanner can be started again after the
    // refusal.
    EXPECT_FALSE(ScannerStart(sc, "abcdefgh")) << "eight extra stops do not fit";
    EXPECT_TRUE(ScannerStart(sc, "abcdefg"));
}

// The consumer may switch modes between any two tokens; the digits of a
// pending hex byte wait for the Hex mode to come back.
TEST(RtfScanner, HexDigitsWaitAcrossModeSwitches) {
    const std::string input = "4{x}1";
    Scanner sc;
    SourceOpenMemory(sc.in, input.data(), input.size(), InputMode::Raw, nullptr, 0);
    ASSERT_TRUE(ScannerStart(sc));
    // The first call takes the digit 4 without reporting it and returns the brace, which has its
    // usual meaning in Hex mode too.
    sc.mode = ScanMode::Hex;
    ASSERT_EQ(TokenKind::GroupOpen, NextToken(sc));
    // Needed so that x is read as text; in Hex mode it would be reported as a bad digit.
    sc.mode = ScanMode::Normal;
    ASSERT_EQ(TokenKind::Text, NextToken(sc));
    ASSERT_EQ(TokenKind::GroupClose, NextToken(sc));
    sc.mode = ScanMode::Hex;
    // The 1 completes the pair begun by the 4, giving 0x41. The token carries the offset of the 4,
    // and the scanner goes back to Normal by itself.
    ASSERT_EQ(TokenKind::HexByte, NextToken(sc));
    EXPECT_EQ(0x41, sc.token.symbol);
    EXPECT_EQ(0u, sc.token.offset);
    EXPECT_EQ(ScanMode::Normal, sc.mode);
    EXPECT_EQ(TokenKind::End, NextToken(sc));
}

TEST(RtfScanner, PayloadCountsAcrossBlocksAndEndsByItself) {
    std::string input = "\\bin100000 ";
    // The bytes run through all 256 values, including braces, backslashes, line ends and NUL, so
    // any of them treated as syntax would damage the payload.
    for (int i = 0; i < 100000; ++i) input += static_cast<char>(i % 256);
    input += "\\par";
    for (std::size_t chunk : {0, 999}) {
        Scanner sc;
        SourceOpenMemory(sc.in, input.data(), input.size(), InputMode::Raw, nullptr, 0);
        sc.in.chunkLimit = chunk;
        ASSERT_TRUE(ScannerStart(sc));
        ASSERT_EQ(TokenKind::ControlWord, NextToken(sc));
        sc.mode = ScanMode::Payload;
        sc.payloadLeft = sc.token.magnitude;
        std::string payload;
        // The loop ends on the first token of another kind, which is then still in sc.token for
        // the checks below.
        while (NextToken(sc) == TokenKind::Payload)
            payload.append(reinterpret_cast<const char*>(sc.token.data), sc.token.size);
        // The payload starts at 11, after the backslash, "bin", six digits and the delimiting
        // blank.
        EXPECT_EQ(input.substr(11, 100000), payload);
        EXPECT_EQ(TokenKind::ControlWord, sc.token.kind);
        EXPECT_EQ("par", TokenName(sc));
        EXPECT_EQ(ScanMode::Normal, sc.mode);
    }
}

TEST(RtfReader, SourceErrors) {
    unsigned char buffer[64];
    // One reader is opened again for each case, so the last open also shows that an earlier
    // failure does not stick.
    ByteSource r;
    SourceOpenCallback(
        r, [](void*, std::size_t, void*) -> long long { return -1; }, nullptr, InputMode::Raw, buffer, sizeof buffer);
    // A negative result from the callback is a read error. The flag is checked as well as the
    // return value.
    EXPECT_FALSE(SourceRefill(r));
    EXPECT_TRUE(r.failed);
    // A callback that claims more than it was given room for is an error.
    SourceOpenCallback(
        r, [](void*, std::size_t size, void*) -> long long { return static_cast<long long>(size) + 1; }, nullptr,
        InputMode::Raw, buffer, sizeof buffer);
    EXPECT_FALSE(SourceRefill(r));
    EXPECT_TRUE(r.failed);
    // The text-stream rules need a buffer of their own.
    SourceOpenMemory(r, "a\rb", 3, InputMode::LegacyText, nullptr, 0);
    EXPECT_FALSE(SourceRefill(r));
    EXPECT_TRUE(r.failed);
    SourceOpenMemory(r, "ab", 2, InputMode::Raw, nullptr, 0);
    EXPECT_TRUE(SourceRefill(r));
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(2, r.end - r.cur);
}

// With a limit of 1 the push-back has to work at a block edge, and the dropped CR must not be
// taken for the end of input. At the real end, repeated reads keep returning -1.
TEST(RtfReader, ReadBytePushBack) {
    for (std::size_t chunk : {0, 1}) {
        unsigned char buffer[16];
        ByteSource r;
        SourceOpenMemory(r, "a\rbc", 4, InputMode::LegacyText, buffer, sizeof buffer);
        r.chunkLimit = chunk;
        EXPECT_EQ('a', ReadByte(r));
        EXPECT_EQ('b', ReadByte(r));
        UnreadByte(r);
        EXPECT_EQ('b', ReadByte(r));
        EXPECT_EQ('c', ReadByte(r));
        EXPECT_EQ(-1, ReadByte(r));
        EXPECT_EQ(-1, ReadByte(r));
    }
}

// The vector search finds exactly what a byte-by-byte search finds.
TEST(RtfByteClass, FindInSetAgreesWithTheTable) {
    // The sets cover listed bytes alone, listed bytes with a threshold of 160 or 128, and the
    // highest byte value.
    const ByteSet sets[] = {MakeByteSet("\\{}\n\r"), MakeByteSet("\"&<>\n", 160), MakeByteSet("x", 128),
                            MakeByteSet("\xff")};
    // A fixed seed makes a failing trial repeatable.
    std::mt19937 random(7);
    for (const ByteSet& set : sets) {
        for (int trial = 0; trial < 2000; ++trial) {
            // Lengths from 0 to 69 include the empty range and lengths that are not a multiple of
            // a vector.
            std::vector<unsigned char> bytes(static_cast<std::size_t>(random() % 70));
            // One byte in eight, on average, may have any value; the others lie between a and t,
            // so matches are rare enough for the search to cover some distance.
            for (auto& b : bytes)
                b = static_cast<unsigned char>(random() % 8 == 0 ? random() % 256 : 'a' + random() % 20);
            const unsigned char* begin = bytes.data();
            const unsigned char* end = begin + bytes.size();
            // Plain table walk as the reference; it stops at end when nothing matches, and
            // FindInSet must do the same.
            const unsigned char* expected = begin;
            while (expected < end && !set.member[*expected]) ++expected;
            ASSERT_EQ(expected - begin, FindInSet(set, begin, end) - begin);
        }
    }
}

// Compares the tables with definitions written out here, for all 256 byte values.
TEST(RtfByteClass, ClassesHoldTheirBytes) {
    for (unsigned c = 0; c < 256; ++c) {
        auto b = static_cast<unsigned char>(c);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        bool hex = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        bool syntax = c == '\\' || c == '{' || c == '}' || c == '\n' || c == '\r';
        EXPECT_EQ(letter, IsLetter(b)) << c;
        EXPECT_EQ(digit, IsDigit(b)) << c;
        EXPECT_EQ(hex, (ByteClasses[c] & ClassHexDigit) != 0) << c;
        EXPECT_EQ(syntax, (ByteClasses[c] & ClassSyntax) != 0) << c;
        // std::stoi throws on a character that is not a digit, so the value is checked for hex
        // digits alone.
        if (hex) {
            EXPECT_EQ(std::stoi(std::string(1, static_cast<char>(c)), nullptr, 16), HexDigitValue(b)) << c;
        }
        // Treats b as a one-byte range: SkipLetters must reach its end for a letter and stay at
        // the start for anything else.
        const unsigned char* end = &b + 1;
        EXPECT_EQ(letter ? end : &b, SkipLetters(&b, end)) << c;
    }
}

} // namespace
} // namespace qrvl::rtf

// Hostile documents on the memory front: huge nesting, huge control words
// and parameters, huge \bin counts, every byte in every place. Each case
// names the status and the output it must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "legacy/converter/held_text.h"
#include "legacy/converter/state.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

std::string Repeat(std::string_view piece, std::size_t n) {
    std::string s;
    s.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) s += piece;
    return s;
}

constexpr std::size_t Million = 1000000;

// (10^digits - 1) mod 2^32, worked out by powers rather than digit by digit.
std::uint32_t AllNinesModulo(std::size_t digits) {
    std::uint64_t result = 1, base = 10;
    for (std::size_t e = digits; e > 0; e >>= 1) {
        if (e & 1) result = (result * base) & 0xFFFFFFFFu;
        base = (base * base) & 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(result - 1);
}

struct HostileCase {
    const char* what;
    std::function<std::string()> input;
    ConvertStatus status;
    std::string html;
    std::function<bool()> stateAfter; // an extra check on the converter's state, or null
};

// Inputs up to this size are also read one byte per refill.
constexpr std::size_t BytewiseLimit = 4 * Million;

void Check(const HostileCase& c) {
    std::string input = c.input();
    Converted whole = Convert(input);
    EXPECT_EQ(StatusName(c.status), std::string(StatusName(whole.status))) << c.what;
    EXPECT_TRUE(whole.html == c.html) << c.what << ": got " << whole.html.size() << " bytes, starting "
                                      << whole.html.substr(0, 60);
    if (c.stateAfter) {
        EXPECT_TRUE(c.stateAfter()) << c.what;
    }
    // The group stack never outlives a conversion.
    EXPECT_EQ(nullptr, groupStack) << c.what;
    EXPECT_EQ(0, groupDepth) << c.what;
    if (input.size() <= BytewiseLimit) {
        Converted bytewise = Convert(input, 1);
        EXPECT_EQ(whole.status, bytewise.status) << c.what;
        EXPECT_TRUE(whole.html == bytewise.html) << c.what;
    }
}

TEST(Hostile, DeepAndStrayGroups) {
    const HostileCase cases[] = {
        {"a million nested groups", [] { return std::string(Million, '{') + "\\b x" + std::string(Million, '}'); },
         ConvertStatus::Ok, "<B>x</B>", nullptr},
        {"a million groups left open", [] { return std::string(Million, '{') + "x"; }, ConvertStatus::UnmatchedBrace,
         "x", nullptr},
        {"half a million bold groups inside unbolded ones, each closing its tag",
         [] { return Repeat("{\\b0{\\b ", Million / 2) + "x" + std::string(Million, '}'); }, ConvertStatus::Ok,
         Repeat("<B>", Million / 2) + "x" + Repeat("</B>", Million / 2), nullptr},
        {"a million } at depth 0", [] { return std::string(Million, '}'); }, ConvertStatus::StackUnderflow, "",
         nullptr},
        {"text, then a million }", [] { return std::string("ab") + std::string(Million, '}'); },
         ConvertStatus::StackUnderflow, "ab", nullptr},
        {"a million unknown destinations in one group",
         [] { return std::string("{") + Repeat("\\*\\zz", Million) + "x}y"; }, ConvertStatus::Ok, "y", nullptr},
    };
    for (const HostileCase& c : cases) Check(c);
}

TEST(Hostile, HugeControlWordsAndParameters) {
    const HostileCase cases[] = {
        {"a 50 MB control word", [] { return std::string("\\") + std::string(50 * Million, 'a') + " tail"; },
         ConvertStatus::Ok, "tail", nullptr},
        {"a 50 MB control word at the end", [] { return std::string("x\\") + std::string(50 * Million, 'b'); },
         ConvertStatus::Ok, "x", nullptr},
        {"a 50 MB control word with a parameter",
         [] { return std::string("\\") + std::string(50 * Million, 'p') + "123x"; }, ConvertStatus::Ok, "x",
         [] { return lastParameter == 123; }},
        {"a long word that starts with a keyword",
         [] { return std::string("\\par") + std::string(Million, 'd') + " x"; }, ConvertStatus::Ok, "x", nullptr},
        {"a 1000-digit parameter of zeros ending in 1",
         [] { return std::string("\\b") + std::string(999, '0') + "1 x"; }, ConvertStatus::Ok, "<B>x",
         [] { return formattingState.chars.bold == 1 && lastParameter == 1; }},
        {"a 1000-digit parameter of nines", [] { return std::string("\\li") + std::string(1000, '9') + " x"; },
         ConvertStatus::Ok, "x", [] { return static_cast<std::uint32_t>(lastParameter) == AllNinesModulo(1000); }},
        {"a negative 1000-digit parameter", [] { return std::string("\\b-") + std::string(999, '0') + "2 x"; },
         ConvertStatus::Ok, "x", [] { return formattingState.chars.bold == 254; }},
        {"a 1000-digit parameter cut by the end", [] { return std::string("\\li") + std::string(1000, '7'); },
         ConvertStatus::Ok, "", nullptr},
    };
    for (const HostileCase& c : cases) Check(c);
}

TEST(Hostile, HugeBinaryCounts) {
    const HostileCase cases[] = {
        {"\\bin2147483647 at the end", [] { return std::string("\\bin2147483647"); }, ConvertStatus::Ok, "",
         [] { return binaryBytesLeft == 2147483647 && formattingState.reader == ReaderMode::Binary; }},
        {"\\bin2147483647 takes braces and backslashes as data", [] { return std::string("{\\bin2147483647 }{\\x}"); },
         ConvertStatus::UnmatchedBrace, "}{\\x}", [] { return binaryBytesLeft == 2147483647 - 5; }},
        {"\\bin count wrapping to -1 takes exactly one byte", [] { return std::string("\\bin4294967295 {}"); },
         ConvertStatus::StackUnderflow, "{", nullptr},
        {"\\bin count wrapping to the most negative takes one byte", [] { return std::string("\\bin2147483648 {}"); },
         ConvertStatus::StackUnderflow, "{", nullptr},
        {"\\bin count wrapping to a large positive", [] { return std::string("\\bin99999999999 {}"); },
         ConvertStatus::Ok, "{}", [] { return lastParameter == 1215752191; }},
        {"a million \\bin1 runs", [] { return Repeat("\\bin1 }", Million); }, ConvertStatus::Ok,
         std::string(Million, '}'), nullptr},
    };
    for (const HostileCase& c : cases) Check(c);
}

TEST(Hostile, LongRuns) {
    const HostileCase cases[] = {
        {"a million hex escapes", [] { return Repeat("\\'41", Million); }, ConvertStatus::Ok, std::string(Million, 'A'),
         nullptr},
        {"a four million byte table cell",
         [] { return std::string("\\trowd ") + std::string(4 * Million, 'c') + "\\cell"; }, ConvertStatus::Ok,
         Crlf("<TABLE BORDER>\n<TR> <TD>") + std::string(4 * Million, 'c') + "</TD>", nullptr},
    };
    for (const HostileCase& c : cases) Check(c);
}

// ---- Group stack memory: proportional to the depth, and all given back.

std::size_t liveBlock = 0;
std::size_t peakBlock = 0;
void* CountingRealloc(void* block, std::size_t size) {
    void* grown = std::realloc(block, size);
    if (grown != nullptr && size > peakBlock) peakBlock = size;
    liveBlock = size;
    return grown;
}

TEST(Hostile, DeepNestingMemoryFollowsTheDepth) {
    HeldTextDestroy();
    converterRealloc = &CountingRealloc;
    for (std::size_t depth : {Million / 10, Million}) {
        peakBlock = 0;
        std::string doc = std::string(depth, '{') + "x" + std::string(depth, '}');
        Converted r = Convert(doc);
        EXPECT_EQ(ConvertStatus::Ok, r.status);
        EXPECT_EQ("x", r.html);
        std::size_t entries = depth * sizeof(SavedState);
        // One array, grown by doubling: at least the depth, at most twice it.
        EXPECT_GE(peakBlock, entries) << depth;
        EXPECT_LE(peakBlock, 2 * entries + 64 * sizeof(SavedState)) << depth;
        EXPECT_EQ(nullptr, groupStack) << depth;
        EXPECT_EQ(0u, groupStackCapacity) << depth;
    }
    converterRealloc = &std::realloc;
}

// ---- Every byte value in the places where the reader treats bytes apart.

bool IsHexDigit(int b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'); }
int HexValue(int b) { return b <= '9' ? b - '0' : (b | 0x20) - 'a' + 10; }

// How one character comes out of the converter outside lists and tables.
std::string Escaped(int c) {
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\n': return "\r\n";
    case 169: return "&copy;";
    case 174: return "&reg;";
    }
    if (c >= 160) return std::string("&#") + std::to_string(c) + ";";
    return std::string(1, static_cast<char>(c));
}

struct Expected {
    ConvertStatus status;
    std::string html;
};

// "\" + byte + "!": what each byte after a backslash must give.
Expected AfterBackslash(int b) {
    switch (b) {
    case 'b': return {ConvertStatus::Ok, "<B>!"};
    case 'i': return {ConvertStatus::Ok, "<I>!"};
    case 'u': return {ConvertStatus::Ok, "<EM>!"};
    case '\n': return {ConvertStatus::Ok, "\r\n!"}; // the line-feed control symbol
    case '\r': return {ConvertStatus::Ok, ""};      // CR is dropped, so "\!" is read: unknown
    case 26: return {ConvertStatus::EndOfFile, ""}; // ends the input right after the backslash
    case '{': return {ConvertStatus::Ok, "{!"};
    case '}': return {ConvertStatus::Ok, "}!"};
    case '\\': return {ConvertStatus::Ok, "\\!"};
    case '\'': return {ConvertStatus::InvalidHex, ""};
    case '*': return {ConvertStatus::Ok, "!"};
    }
    // Other letters make unknown control words, anything else an unknown
    // control symbol: both are ignored.
    return {ConvertStatus::Ok, "!"};
}

TEST(Hostile, EveryByteAfterABackslash) {
    for (int b = 0; b < 256; ++b) {
        std::string input = std::string("\\") + static_cast<char>(b) + "!";
        Expected e = AfterBackslash(b);
        Converted r = Convert(input);
        EXPECT_EQ(StatusName(e.status), std::string(StatusName(r.status))) << "byte " << b;
        EXPECT_EQ(e.html, r.html) << "byte " << b;
        Converted bytewise = Convert(input, 1);
        EXPECT_EQ(r.status, bytewise.status) << "byte " << b;
        EXPECT_EQ(r.html, bytewise.html) << "byte " << b;
    }
}

// "\'" + byte + "0": the byte as the first hex digit.
Expected AsFirstHexDigit(int b) {
    if (IsHexDigit(b)) return {ConvertStatus::Ok, Escaped(HexValue(b) * 16)};
    switch (b) {
    case '\\': return {ConvertStatus::Ok, ""};             // "\0" is an unknown symbol; one digit then ends
    case '{': return {ConvertStatus::UnmatchedBrace, "0"}; // a new group reads Normal text
    case '}': return {ConvertStatus::StackUnderflow, ""};
    case '\n':
    case '\r': return {ConvertStatus::Ok, ""}; // skipped; the lone digit is lost at the end
    case 26: return {ConvertStatus::Ok, ""};
    }
    return {ConvertStatus::InvalidHex, ""};
}

// "\'4" + byte: the byte as the second hex digit.
Expected AsSecondHexDigit(int b) {
    if (IsHexDigit(b)) return {ConvertStatus::Ok, Escaped(0x40 + HexValue(b))};
    switch (b) {
    case '\\': return {ConvertStatus::EndOfFile, ""};
    case '{': return {ConvertStatus::UnmatchedBrace, ""};
    case '}': return {ConvertStatus::StackUnderflow, ""};
    case '\n':
    case '\r':
    case 26: return {ConvertStatus::Ok, ""};
    }
    return {ConvertStatus::InvalidHex, ""};
}

TEST(Hostile, EveryByteAsAHexDigit) {
    for (int b = 0; b < 256; ++b) {
        const struct {
            std::string input;
            Expected expected;
        } places[] = {
            {std::string("\\'") + static_cast<char>(b) + "0", AsFirstHexDigit(b)},
            {std::string("\\'4") + static_cast<char>(b), AsSecondHexDigit(b)},
        };
        for (const auto& p : places) {
            Converted r = Convert(p.input);
            EXPECT_EQ(StatusName(p.expected.status), std::string(StatusName(r.status))) << "input " << p.input;
            EXPECT_EQ(p.expected.html, r.html) << "byte " << b << " in " << p.input;
            Converted bytewise = Convert(p.input, 1);
            EXPECT_EQ(r.status, bytewise.status) << "byte " << b;
            EXPECT_EQ(r.html, bytewise.html) << "byte " << b;
        }
    }
}

// NUL is an ordinary byte; byte 26 ends the input wherever it stands.
struct PlaceCase {
    const char* place;
    const char* rtf; // '@' marks where the byte goes
    ConvertStatus nulStatus;
    const char* nulHtml; // '@' stands for the NUL in the output
    ConvertStatus endStatus;
    const char* endHtml;
};

TEST(Hostile, NulAndCtrlZInEveryPlace) {
    using S = ConvertStatus;
    const PlaceCase cases[] = {
        {"start of input", "@ab", S::Ok, "@ab", S::Ok, ""},
        {"end of input", "ab@", S::Ok, "ab@", S::Ok, "ab"},
        {"text", "a@b", S::Ok, "a@b", S::Ok, "a"},
        {"inside a group", "{a@b}", S::Ok, "a@b", S::UnmatchedBrace, "a"},
        {"right after a backslash", "a\\@b", S::Ok, "ab", S::EndOfFile, "a"},
        {"inside a control word", "\\pa@r x", S::Ok, "@r x", S::Ok, ""},
        {"right after a control word", "\\b@x", S::Ok, "<B>@x", S::Ok, "<B>"},
        {"after the minus of a parameter", "\\li-@5 x", S::Ok, "@5 x", S::EndOfFile, ""},
        {"inside a parameter", "\\b1@2 x", S::Ok, "<B>@2 x", S::Ok, "<B>"},
        {"first hex digit", "\\'@1", S::InvalidHex, "", S::Ok, ""},
        {"second hex digit", "\\'4@", S::InvalidHex, "", S::Ok, ""},
        {"binary data", "\\bin3 a@b", S::Ok, "a@b", S::Ok, "a"},
        {"after \\*", "\\*@\\foo x", S::Ok, "@", S::Ok, ""},
        {"list item text", "\\pn a@b\\par", S::Ok, "<LI>a@b\n", S::Ok, ""},
        {"table cell text", "\\trowd a@b\\cell", S::Ok, "<TABLE BORDER>\n<TR> <TD>a@b</TD>", S::Ok,
         "<TABLE BORDER>\n<TR>"},
        {"silent destination", "{\\fonttbl a@b}c", S::Ok, "c", S::UnmatchedBrace, ""},
        {"discarded destination", "{\\pict a@b}c", S::Ok, "c", S::UnmatchedBrace, ""},
        {"title", "{\\info{\\title a@b}}", S::Ok, "<HEAD>\n<TITLE>a@b</TITLE>\n</HEAD>\n<BODY>\n", S::UnmatchedBrace,
         "<HEAD>\n<TITLE>a"},
    };
    for (const PlaceCase& c : cases) {
        for (char byte : {'\0', '\x1a'}) {
            std::string input = c.rtf;
            input.replace(input.find('@'), 1, 1, byte);
            std::string expected = Crlf(byte == '\0' ? c.nulHtml : c.endHtml);
            if (auto at = expected.find('@'); at != std::string::npos) expected[at] = '\0';
            ConvertStatus status = byte == '\0' ? c.nulStatus : c.endStatus;
            const char* which = byte == '\0' ? "NUL" : "byte 26";
            Converted r = Convert(input);
            EXPECT_EQ(StatusName(status), std::string(StatusName(r.status))) << which << " at " << c.place;
            EXPECT_EQ(expected, r.html) << which << " at " << c.place;
            Converted bytewise = Convert(input, 1);
            EXPECT_EQ(r.status, bytewise.status) << which << " at " << c.place;
            EXPECT_EQ(r.html, bytewise.html) << which << " at " << c.place;
        }
    }
}

} // namespace
} // namespace qrvl::test

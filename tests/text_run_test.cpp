// Runs of document text are scanned and escaped in bulk; these compare the
// bulk paths with a plain byte-at-a-time reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "legacy/converter/html_output.h"
#include "legacy/converter/route.h"
#include "rtf/scanner.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

bool IsSyntaxByte(unsigned c) { return c == '\\' || c == '{' || c == '}' || c == '\n' || c == '\r'; }
bool IsEscapedByte(unsigned c) { return c == '"' || c == '&' || c == '<' || c == '>' || c == '\n' || c >= 160; }

std::string EscapeReference(unsigned c) {
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case 169: return "&copy;";
    case 174: return "&reg;";
    }
    if (c >= 160) {
        char text[16];
        std::snprintf(text, sizeof text, "&#%u;", c);
        return text;
    }
    return std::string(1, static_cast<char>(c));
}

void CheckFindInSet(const rtf::ByteSet& set, bool (*reference)(unsigned)) {
    // Every byte value at every offset of a run long enough for two vector
    // blocks and a tail, the rest being a byte of no class.
    for (unsigned b = 0; b < 256; ++b) {
        for (std::size_t at = 0; at < 40; ++at) {
            unsigned char run[40];
            for (auto& c : run) c = 'a';
            run[at] = static_cast<unsigned char>(b);
            const unsigned char* expected = run + sizeof run;
            for (std::size_t i = 0; i < sizeof run; ++i)
                if (reference(run[i])) {
                    expected = run + i;
                    break;
                }
            ASSERT_EQ(expected, rtf::FindInSet(set, run, run + sizeof run)) << "byte " << b << " at " << at;
            // A shorter end must be respected too.
            ASSERT_EQ(expected > run + at ? run + at : expected, rtf::FindInSet(set, run, run + at)) << "byte " << b;
        }
    }
}

TEST(FindInSet, SyntaxBytes) { CheckFindInSet(rtf::MakeByteSet("\\{}\n\r"), IsSyntaxByte); }
TEST(FindInSet, EscapedBytes) { CheckFindInSet(EscapedBytes, IsEscapedByte); }
// The stops of the converter's scanner: a text run holds no byte to escape
// after its first.
TEST(FindInSet, SyntaxOrEscapedBytes) {
    rtf::Scanner sc;
    ASSERT_TRUE(rtf::ScannerStart(sc, EscapeStops, EscapeStopsFrom));
    CheckFindInSet(sc.textStops, [](unsigned c) { return IsSyntaxByte(c) || IsEscapedByte(c); });
}

// Text written straight out and text held for a list item: each byte value
// at each offset of a run, against the reference escaping.
TEST(TextRun, EveryByteAtEveryOffsetIsEscapedLikeOneByteAtATime) {
    for (unsigned b = 0; b < 256; ++b) {
        if (IsSyntaxByte(b) || b == 26) continue;
        for (std::size_t at = 0; at < 37; at += 3) {
            std::string text(37, 'x');
            text[at] = static_cast<char>(b);
            std::string escaped;
            for (char c : text) escaped += EscapeReference(static_cast<unsigned char>(c));

            Converted direct = Convert(text);
            ASSERT_EQ(ConvertStatus::Ok, direct.status);
            ASSERT_EQ(escaped, direct.html) << "byte " << b << " at " << at;

            Converted held = Convert("{\\pn " + text + "\\par}");
            ASSERT_EQ(ConvertStatus::Ok, held.status);
            ASSERT_EQ("<LI>" + escaped + "\r\n", held.html) << "byte " << b << " at " << at;
        }
    }
}

// Control words read from the buffer in one go and byte by byte across
// refills give the same result, wherever the buffer ends.
TEST(TextRun, ControlWordsGiveTheSameAtEveryBlockSize) {
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}}\\pard\\plain\\f0\\fs24\\lang1033\\insrsid1234567 Some "
        "\\b bold\\b0 , \\i italic\\i0 and \\ul under\\ulnone  text.\\par\\li-720\\fi-x\\ri- y\\qc "
        "centred\\par\\pard{\\*\\unknowndestination dropped}\\abcdefghijklmnopqrstuvwxyzabcdefghij kept"
        "\\b99999999999999999999 wrapped\\plain\\'e9\\'41\\tab\\ldblquote q\\rdblquote\\par}";
    Converted whole = Convert(rtf);
    ASSERT_EQ(ConvertStatus::Ok, whole.status);
    for (std::size_t chunk = 1; chunk <= 40; ++chunk) {
        Converted split = Convert(rtf, chunk);
        EXPECT_EQ(whole.status, split.status) << "chunk " << chunk;
        EXPECT_EQ(whole.html, split.html) << "chunk " << chunk;
    }
}

} // namespace
} // namespace qrvl::test

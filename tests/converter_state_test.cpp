// Converter state after a conversion, table-consistency statuses, and the
// out-of-memory paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "legacy/converter/held_text.h"
#include "legacy/converter/html_output.h"
#include "legacy/converter/keywords.h"
#include "legacy/converter/properties.h"
#include "legacy/converter/state.h"
#include "legacy/converter/structure.h"
#include "rtf/byte_source.h"
#include "test_support.h"
#include "textio/crlf_stream.h"

namespace qrvl::test {
namespace {

struct StateCase {
    const char* rtf;
    std::function<std::int32_t()> field;
    std::int32_t expected;
};

const FormattingState& S() { return formattingState; }

TEST(ConverterState, FieldsAfterConversion) {
    const StateCase cases[] = {
        {"\\b256", [] { return S().chars.bold; }, 0},
        {"\\b2", [] { return S().chars.bold; }, 2},
        {"\\b-1", [] { return S().chars.bold; }, 255},
        {"\\ul\\i", [] { return S().chars.underline + 10 * S().chars.italic; }, 11},
        {"\\u0", [] { return S().chars.underline; }, 0},
        {"\\li-720", [] { return S().para.leftIndent; }, -720},
        {"\\li-720", [] { return lastParameter; }, 720},
        {"\\ri5\\fi-6", [] { return S().para.rightIndent * 100 + S().para.firstIndent; }, 494},
        {"\\fs24", [] { return lastParameter; }, 24},
        {"\\li4294967298", [] { return lastParameter; }, 2},
        {"\\paperw", [] { return S().doc.pageWidth; }, 12240},
        {"\\paperw100", [] { return S().doc.pageWidth; }, 100},
        {"\\paperh", [] { return S().doc.pageHeight; }, 15480},
        {"\\margl\\margr\\margt\\margb",
         [] { return S().doc.leftMargin + S().doc.rightMargin + S().doc.topMargin + S().doc.bottomMargin; }, 6480},
        {"\\margr5\\margt6", [] { return S().doc.rightMargin * 10 + S().doc.topMargin; }, 56},
        {"\\pgnstart7", [] { return S().doc.pageNumberStart; }, 1},
        {"\\facingp0\\landscape0", [] { return S().doc.facingPages + S().doc.landscape; }, 2},
        {"\\cols", [] { return S().section.columns; }, 1},
        {"\\cols3", [] { return S().section.columns; }, 3},
        {"\\sbkpage", [] { return S().section.breakKind; }, 4},
        {"\\sbkpage3", [] { return S().section.breakKind; }, 4},
        {"\\sbkcol", [] { return S().section.breakKind; }, 1},
        {"\\pgnlcltr", [] { return S().section.pageNumberFormat; }, 4},
        {"\\pgnx7\\pgny8", [] { return S().section.pageNumberX * 10 + S().section.pageNumberY; }, 78},
        {"\\qc", [] { return S().para.justification; }, 2},
        {"\\qr", [] { return S().para.justification; }, 1},
        {"\\qc\\li5\\pard", [] { return S().para.justification + S().para.leftIndent; }, 0},
        {"\\trowd\\qc\\pard", [] { return S().para.justification; }, 0},
        {"\\b\\i\\ul\\plain", [] { return S().chars.bold + S().chars.italic + S().chars.underline; }, 0},
        {"\\rtf1", [] { return S().skeleton.document; }, 1},
        {"\\rtf0", [] { return S().skeleton.document; }, 0},
        {"\\info\\title", [] { return S().skeleton.head + S().skeleton.title; }, 2},
        // Silent: no default value, so a bare word stores 0.
        {"\\header\\b", [] { return S().chars.bold; }, 0},
        {"\\header\\b1", [] { return S().chars.bold; }, 1},
        {"\\header\\paperw", [] { return S().doc.pageWidth; }, 0},
        {"\\header\\sbkpage3", [] { return S().section.breakKind; }, 3},
        // Discard: nothing is stored.
        {"\\b\\pict\\plain\\li720\\b0", [] { return S().chars.bold + S().para.leftIndent; }, 1},
        {"\\header\\pict", [] { return static_cast<std::int32_t>(S().destination); }, 1},
        {"\\header\\fonttbl", [] { return static_cast<std::int32_t>(S().destination); }, 2},
        {"\\pict\\fonttbl", [] { return static_cast<std::int32_t>(S().destination); }, 1},
        {"\\*\\foo", [] { return static_cast<std::int32_t>(S().destination); }, 1},
        {"\\header\\*\\foo", [] { return static_cast<std::int32_t>(S().destination); }, 1},
        {"\\*", [] { return skipUnknownDestination; }, 1},
        {"\\*x\\tab", [] { return skipUnknownDestination; }, 0},
        {"\\pn", [] { return static_cast<std::int32_t>(listMode); }, 1},
        {"\\pn\\pnlvlblt", [] { return static_cast<std::int32_t>(listMode); }, 2},
        {"\\pn\\pnlvlbody\\pnlvlblt", [] { return static_cast<std::int32_t>(listMode); }, 3},
        {"{\\pn\\pnlvlblt}", [] { return static_cast<std::int32_t>(listMode); }, 2},
        {"\\pn\\pnlvlblt\\header\\pard", [] { return static_cast<std::int32_t>(listMode); }, 2},
        {"\\trowd", [] { return S().inTable; }, 1},
        {"{\\trowd}", [] { return S().inTable; }, 0},
        {"\\trowd ab", [] { return static_cast<std::int32_t>(HeldText.size); }, 2},
        {"\\bin5 ab", [] { return binaryBytesLeft; }, 3},
        {"\\bin5 ab", [] { return static_cast<std::int32_t>(S().reader); }, 1},
        {"\\bin2 ab", [] { return static_cast<std::int32_t>(S().reader); }, 0},
        {"\\'", [] { return static_cast<std::int32_t>(S().reader); }, 2},
        {"{\\'}", [] { return static_cast<std::int32_t>(S().reader); }, 0},
        {"{\\b x}", [] { return groupDepth + S().chars.bold; }, 0},
    };
    for (const StateCase& c : cases) {
        Converted r = Convert(c.rtf);
        EXPECT_NE(ConvertStatus::StackOverflow, r.status) << c.rtf;
        EXPECT_EQ(c.expected, c.field()) << c.rtf;
    }
}

TEST(ConverterState, EachConversionStartsFromTheStateAtLoad) {
    // A failed document leaves groups, a list, a table and a destination
    // behind; the next document must not see any of them.
    EXPECT_EQ(ConvertStatus::UnmatchedBrace, Convert("{\\pict{\\b\\pn\\pnlvlblt\\trowd held\\*").status);
    Converted next = Convert("{x}");
    EXPECT_EQ(ConvertStatus::Ok, next.status);
    EXPECT_EQ("x", next.html);
    EXPECT_EQ(ConvertStatus::Ok, Convert("\\pn\\pnlvlblt\\trowd abc").status);
    Converted after = Convert("y\\par");
    EXPECT_EQ("y<P>\r\n", after.html);
    EXPECT_EQ(ListMode::None, listMode);
}

TEST(ConverterState, ConvertingTwiceGivesTheSameBytes) {
    const char* doc = "{\\rtf1{\\info\\title T}\\pn\\pnlvlblt a\\par\\trowd b\\cell\\row\\pard{\\b c}\\qc d";
    Converted first = Convert(doc);
    Converted second = Convert(doc);
    EXPECT_EQ(first.status, second.status);
    EXPECT_EQ(first.html, second.html);
}

TEST(ConverterState, GroupStackGrowsAndIsReleased) {
    std::string deep(100000, '{');
    deep += "\\b x";
    deep += std::string(100000, '}');
    Converted r = Convert(deep);
    EXPECT_EQ(ConvertStatus::Ok, r.status);
    EXPECT_EQ("<B>x</B>", r.html);
    EXPECT_EQ(0, groupDepth);
    EXPECT_EQ(nullptr, groupStack);
}

// ---- Table consistency: rows outside the defined set.

struct TableCase {
    const char* what;
    std::function<ConvertStatus()> call;
    ConvertStatus expected;
};

class TableConsistency : public testing::Test {
protected:
    void SetUp() override {
        ResetConverterState();
        WriterOpenMemory(writer_, &html_);
        outputFile = &writer_;
    }
    void TearDown() override { outputFile = nullptr; }
    std::string html_;
    CrlfStream writer_;
};

TEST_F(TableConsistency, BadRowsGiveBadTable) {
    const TableCase cases[] = {
        {"keyword kind 5",
         [] {
             return TranslateRow({"x", 0, false, static_cast<KeywordKind>(5), 0, ""}, 0, false);
         },
         ConvertStatus::BadTable},
        {"keyword kind -1",
         [] {
             return TranslateRow({"x", 0, false, static_cast<KeywordKind>(-1), 0, ""}, 0, false);
         },
         ConvertStatus::BadTable},
        {"special id 12", [] { return ApplySpecial(static_cast<SpecialId>(12)); }, ConvertStatus::BadTable},
        {"special id -1", [] { return ApplySpecial(static_cast<SpecialId>(-1)); }, ConvertStatus::BadTable},
        {"property id 27", [] { return ApplyProperty(static_cast<PropertyId>(27), 1); }, ConvertStatus::BadTable},
        {"property id -1", [] { return ApplyProperty(static_cast<PropertyId>(-1), 1); }, ConvertStatus::BadTable},
        {"special property on a byte id", [] { return ApplySpecialProperty(PropertyId::Bold, 1); },
         ConvertStatus::BadTable},
        {"target 5",
         [] {
             return ApplyPropertyRow({PropertyAction::Byte, static_cast<PropertyTarget>(5), {0, 1}}, PropertyId::Bold,
                                     1);
         },
         ConvertStatus::BadTable},
        {"action 3",
         [] {
             return ApplyPropertyRow({static_cast<PropertyAction>(3), PropertyTarget::Char, {0, 1}}, PropertyId::Bold,
                                     1);
         },
         ConvertStatus::BadTable},
        {"special row ignores its target",
         [] {
             return ApplyPropertyRow({PropertyAction::Special, static_cast<PropertyTarget>(9), {0, 0}},
                                     PropertyId::SectionReset, 0);
         },
         ConvertStatus::Ok},
        {"unreached justification row", [] { return ApplyProperty(PropertyId::Justification, 258); },
         ConvertStatus::Ok},
    };
    for (const TableCase& c : cases) EXPECT_EQ(c.expected, c.call()) << c.what;
    EXPECT_EQ(2, formattingState.para.justification);
    EXPECT_EQ("", html_);
}

TEST_F(TableConsistency, DiscardSkipsTheChecks) {
    formattingState.destination = DestinationMode::Discard;
    EXPECT_EQ(ConvertStatus::Ok, ApplySpecial(static_cast<SpecialId>(12)));
    EXPECT_EQ(ConvertStatus::Ok, ApplyProperty(static_cast<PropertyId>(27), 1));
}

TEST_F(TableConsistency, UndefinedReaderModeStops) {
    formattingState.reader = static_cast<ReaderMode>(7);
    rtf::ByteSource in;
    rtf::SourceOpenMemory(in, "ab", 2, rtf::InputMode::Raw, nullptr, 0);
    EXPECT_EQ(ConvertStatus::BadReaderMode, ParseInput(in));
}

TEST(KeywordTable, LookupFindsEveryRowAndNothingElse) {
    for (const KeywordEntry& row : KeywordTable) EXPECT_EQ(&row, FindKeyword(row.keyword)) << row.keyword;
    for (const char* missing : {"", "B", "bold", "Par", "pntex", "pntexts", "x", "\t", "titles"})
        EXPECT_EQ(nullptr, FindKeyword(missing)) << missing;
}

// ---- Running out of memory.

int allocationsLeft = -1;
void* FailingRealloc(void* block, std::size_t size) {
    if (allocationsLeft == 0) return nullptr;
    if (allocationsLeft > 0) --allocationsLeft;
    return std::realloc(block, size);
}

class OutOfMemory : public testing::Test {
protected:
    void SetUp() override {
        HeldTextDestroy();
        converterRealloc = &FailingRealloc;
    }
    void TearDown() override {
        converterRealloc = &std::realloc;
        allocationsLeft = -1;
    }
};

TEST_F(OutOfMemory, AtEveryAllocationTheConversionStopsCleanly) {
    // Deep groups and a large cell: the failing allocation moves through
    // stack growth and held-text growth.
    std::string doc =
        "a" + std::string(5000, '{') + "\\trowd " + std::string(100000, 'x') + "\\cell" + std::string(5000, '}');
    allocationsLeft = -1;
    Converted full = Convert(doc);
    ASSERT_EQ(ConvertStatus::Ok, full.status);
    int failures = 0;
    for (int n = 0; n < 40; ++n) {
        allocationsLeft = n;
        Converted r = Convert(doc);
        if (allocationsLeft == 0 && r.status == ConvertStatus::Ok) break; // ran out of allocations to fail
        if (r.status == ConvertStatus::Ok) break;
        ++failures;
        EXPECT_EQ(ConvertStatus::StackOverflow, r.status) << n;
        // What was written is a prefix of the full output.
        EXPECT_EQ(0u, full.html.compare(0, r.html.size(), r.html)) << n;
        EXPECT_EQ("a", r.html.substr(0, 1));
    }
    EXPECT_GT(failures, 5);
}

TEST_F(OutOfMemory, HeldTextThatCannotGrowGivesStackOverflow) {
    // The first run of held text gets its block; the longer run after the
    // tab needs a bigger one, which is refused.
    std::string doc = "x\\pn " + std::string(100, 'y') + "\\tab " + std::string(1000, 'z');
    allocationsLeft = 1;
    Converted r = Convert(doc);
    EXPECT_EQ(ConvertStatus::StackOverflow, r.status);
    EXPECT_EQ("x", r.html);
}

} // namespace
} // namespace qrvl::test

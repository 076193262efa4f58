// The look reaches a writer as records in the events: a paragraph's
// BlockLook, a styled span's SpanLook, a cell's CellLook and a table's
// column widths, and the page's DocumentLook; none of it when the page
// carries no look.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html5/events.h"
#include "html5/reader.h"
#include "rtf/scanner.h"
#include "status/faults.h"

namespace qrvl::html5 {
namespace {

// What a writer is handed, copied while the views are valid.
struct Seen {
    // True only when the info carries a look and both its tables and its sheet pointers are set.
    bool documentLook = false;
    std::vector<BlockLook> blocks; // each Paragraph and Heading with a look
    // Paragraphs and headings that came with a null look; together with blocks.size() this
    // accounts for every one entered.
    int blocksWithoutLook = 0;
    std::vector<SpanLook> spans;
    std::vector<CellLook> cells;
    // One entry per table entered, holding its column widths; the entry is empty when the table
    // came without widths.
    std::vector<std::vector<std::int32_t>> tables;
    // Text of the whole document run together: block ends and line breaks add nothing, so two
    // paragraphs "One" and "Two" read "OneTwo".
    std::string text;
};

Seen& Of(void* user) { return *static_cast<Seen*>(user); }

// The callbacks capture nothing and reach the record through the user pointer, so seen must
// outlive the returned Events and whatever reader is given them.
Events Recorder(Seen& seen) {
    Events e;
    e.user = &seen;
    e.enterDocument = [](void* u, const DocumentInfo& info) {
        Of(u).documentLook = info.look != nullptr && info.look->tables != nullptr && info.look->sheet != nullptr;
    };
    e.leaveDocument = [](void*) {};
    e.enterBlock = [](void* u, BlockKind kind, const BlockInfo& info) {
        Seen& s = Of(u);
        if (kind == BlockKind::Paragraph || kind == BlockKind::Heading) {
            if (info.look)
                s.blocks.push_back(*info.look);
            else
                ++s.blocksWithoutLook;
        }
        // A cell without a look leaves no trace here, so an empty cells list does not mean that
        // the document had no cells.
        if (kind == BlockKind::Cell && info.cell) s.cells.push_back(*info.cell);
        // Added even when there are no columns, so tables.size() counts tables whether or not the
        // page carries a look.
        if (kind == BlockKind::Table) s.tables.emplace_back(info.columns.begin(), info.columns.end());
    };
    e.leaveBlock = [](void*, BlockKind) {};
    e.enterSpan = [](void*, SpanKind) {};
    e.leaveSpan = [](void*, SpanKind) {};
    e.text = [](void* u, const char* utf8, std::size_t size) { Of(u).text.append(utf8, size); };
    e.lineBreak = [](void*) {};
    e.enterLink = [](void*, const LinkInfo&) {};
    e.leaveLink = [](void*) {};
    e.anchor = [](void*, std::string_view) {};
    e.noteRef = [](void*, const NoteInfo&) {};
    e.noteBackRef = [](void*, const NoteInfo&) {};
    e.noteEnd = [](void*, const NoteInfo&) {};
    e.enterStyled = [](void* u, const SpanLook& look) { Of(u).spans.push_back(look); };
    e.leaveStyled = [](void*) {};
    return e;
}

// Reads a document (no \bin, no hex) into the recorder.
Seen Read(std::string_view rtf, bool look) {
    // Declared before the reader, which holds its address through the events, so it is destroyed
    // after it.
    Seen seen;
    Faults faults;
    ReaderOptions options;
    options.look = look;
    Reader reader(Recorder(seen), faults, options);
    rtf::Scanner sc;
    rtf::SourceOpenMemory(sc.in, rtf.data(), rtf.size(), rtf::InputMode::Raw, nullptr, 0);
    rtf::ScannerStart(sc);
    for (;;) {
        const rtf::TokenKind kind = rtf::NextToken(sc);
        // Refers to the scanner's own token, which the next call of NextToken replaces, so it is
        // passed on within this turn of the loop.
        const rtf::Token& t = sc.token;
        // Tested outside the switch, where a break would leave only the switch and not the loop.
        if (kind == rtf::TokenKind::End) break;
        switch (kind) {
        case rtf::TokenKind::GroupOpen: reader.GroupOpen(t.offset); break;
        case rtf::TokenKind::GroupClose: reader.GroupClose(t.offset); break;
        case rtf::TokenKind::ControlWord:
            reader.ControlWord(rtf::TokenName(sc), t.hasParameter, t.parameter, t.offset);
            break;
        case rtf::TokenKind::ControlSymbol: reader.ControlSymbol(t.symbol, t.offset); break;
        case rtf::TokenKind::Text: reader.Text(t.data, t.size, t.offset); break;
        // Other token kinds are dropped without a failure, so input that yields them would lose
        // content unnoticed.
        default: break;
        }
    }
    reader.Finish(sc.token.offset);
    return seen;
}

// The outer group is left open: each test appends its body and the closing brace. The colour table
// starts with an empty entry 0, so red is colour 1.
constexpr std::string_view Header =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f1 Courier;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\sb240 Centered;}{\\*\\cs5\\b Strong;}}";

// The first paragraph gives a style number and direct values, and its look must hold both. The
// \pard before the second must clear them: back to style 0 and left alignment.
TEST(Html5LookEvents, ParagraphsCarryTheirStyleAndLook) {
    const Seen seen = Read(std::string(Header) + "\\pard\\s1\\qc\\sb240\\li720 One\\par\\pard\\fs32 Two\\par}", true);
    EXPECT_TRUE(seen.documentLook);
    ASSERT_EQ(seen.blocks.size(), 2u);
    EXPECT_EQ(seen.blocks[0].style, 1);
    EXPECT_EQ(seen.blocks[0].para.align, AlignCenter);
    EXPECT_EQ(seen.blocks[0].para.before, 240);
    EXPECT_EQ(seen.blocks[0].para.left, 720);
    EXPECT_FALSE(seen.blocks[0].listItem);
    EXPECT_EQ(seen.blocks[1].style, 0);
    EXPECT_EQ(seen.blocks[1].para.align, AlignLeft);
    EXPECT_EQ(seen.text, "OneTwo");
}

// Only the three groups yield spans; "Plain" and the spaces between the groups match the paragraph
// and yield none. Sizes and shifts keep RTF's half-points, so \fs20 stays 20, not 10.
TEST(Html5LookEvents, TextThatDiffersFromItsParagraphIsASpanLook) {
    const Seen seen =
        Read(std::string(Header) + "\\pard Plain {\\f1\\fs20\\cf1 code} {\\cs5 strong} {\\up6 up}\\par}", true);
    ASSERT_EQ(seen.blocks.size(), 1u);
    ASSERT_EQ(seen.spans.size(), 3u);
    const CharLook& code = seen.spans[0].text;
    EXPECT_EQ(code.font, 1);
    EXPECT_EQ(code.size, 20);
    EXPECT_EQ(code.color, 1);
    // A span also carries the text look of its paragraph, which lets a writer work out the
    // difference without looking back at the block.
    EXPECT_EQ(seen.spans[0].paragraph, seen.blocks[0].text);
    EXPECT_EQ(seen.spans[1].text.charStyle, 5);
    EXPECT_EQ(seen.spans[2].text.shift, 6);
}

// \cellx gives a cell's right edge, while the table event gives widths: edges 1440 and 4320 become
// 1440 and 4320 - 1440 = 2880. Shading and borders belong to the \cellx that follows them, so the
// second cell has no background.
TEST(Html5LookEvents, CellsAndColumnsAreRecords) {
    const Seen seen = Read(std::string(Header) +
                               "\\trowd\\clcbpat1\\clbrdrt\\brdrs\\brdrw20\\cellx1440\\cellx4320"
                               "\\pard\\intbl A\\cell B\\cell\\row}",
                           true);
    ASSERT_EQ(seen.tables.size(), 1u);
    EXPECT_EQ(seen.tables[0], (std::vector<std::int32_t>{1440, 2880}));
    ASSERT_EQ(seen.cells.size(), 2u);
    EXPECT_EQ(seen.cells[0].back, 1);
    EXPECT_EQ(seen.cells[0].borders[SideTop].style, BorderSolid);
    EXPECT_EQ(seen.cells[0].borders[SideTop].width, 20);
    EXPECT_EQ(seen.cells[1].back, NoColor);
}

// The input has a style, a font change and cell shading, so each empty list shows that a look was
// withheld, not that there was none to report.
TEST(Html5LookEvents, NoLookWhenThePageCarriesNone) {
    const Seen seen = Read(std::string(Header) +
                               "\\pard\\s1\\qc One {\\f1 code}\\par"
                               "\\trowd\\clcbpat1\\cellx1440\\pard\\intbl A\\cell\\row}",
                           false);
    EXPECT_FALSE(seen.documentLook);
    EXPECT_TRUE(seen.blocks.empty());
    // The body paragraph and the one inside the cell.
    EXPECT_EQ(seen.blocksWithoutLook, 2);
    EXPECT_TRUE(seen.spans.empty());
    EXPECT_TRUE(seen.cells.empty());
    // The table itself is still reported; only its widths are withheld.
    ASSERT_EQ(seen.tables.size(), 1u);
    EXPECT_TRUE(seen.tables[0].empty());
}

} // namespace
} // namespace qrvl::html5

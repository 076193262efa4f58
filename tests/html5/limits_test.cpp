// Bounds on what the reader holds: a table written out as it stands once
// it passes its limit, even within one endless row; font, style and list
// tables that stop at their limit. Each is a repaired SizeLimit, and no
// word of the text is lost.
#include <string>
#include <string_view>

#include "html5/reader.h"
#include "html5_support.h"
#include "test_support.h"
#include "wellformed.h"

namespace qrvl::html5::test {
namespace {

int Count(std::string_view text, std::string_view what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every cNNN of 0..cells-1 in order in the output.
void ExpectCellsInOrder(const std::string& output, int cells) {
    std::size_t at = 0;
    for (int i = 0; i < cells; ++i) {
        at = output.find(Cat({"c", std::to_string(i), "<"}), at);
        ASSERT_NE(std::string::npos, at) << "cell " << i;
    }
}

// One row of 200,000 cells (about 100 MiB held as events): the limit is
// checked at each cell's end, not only at the row's.
TEST(Html5Limits, AnEndlessRowIsWrittenAsItStands) {
    constexpr int Cells = 200000;
    std::string cells;
    for (int i = 0; i < Cells; ++i) cells += Cat({"c", std::to_string(i), "\\cell "});
    const struct {
        const char* name;
        std::string rtf;
    } cases[] = {
        {"no row end", Cat({"{\\rtf1 \\trowd\\cellx100\\pard\\intbl ", cells, "}"})},
        {"a row end, then a paragraph",
         Cat({"{\\rtf1 \\trowd\\cellx100\\pard\\intbl ", cells, "\\row\\pard after\\par}"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Page page = ConvertMemory(c.rtf);
        ASSERT_EQ(QRVL_OK, page.status);
        EXPECT_EQ(QRVL_SIZE_LIMIT, page.firstFault);
        EXPECT_EQ(1, Count(page.output, "<table"));
        EXPECT_EQ(1, Count(page.output, "<tr"));
        EXPECT_EQ(Cells, Count(page.output, "<td"));
        ExpectCellsInOrder(page.output, Cells);
        EXPECT_EQ("", CheckWellFormed(page.output));
    }
}

// Tables of fonts, styles and lists past MaxTableEntries: the rest are left
// out, reported once; the text is all there.
TEST(Html5Limits, FontStyleAndListTablesStopAtTheirLimit) {
    constexpr std::size_t Entries = MaxTableEntries + 10;
    std::string fonts, styles, overrides;
    for (std::size_t i = 0; i < Entries; ++i) {
        fonts += Cat({"{\\f", std::to_string(i), " F;}"});
        styles += Cat({"{\\s", std::to_string(i), " S;}"});
        overrides += Cat({"{\\listoverride\\listid1\\ls", std::to_string(i + 1), "}"});
    }
    const std::string text = "\\pard first\\par\\pard\\s3 second\\par}";
    const struct {
        const char* name;
        std::string rtf;
    } cases[] = {
        {"fonts", Cat({"{\\rtf1{\\fonttbl", fonts, "}", text})},
        {"styles", Cat({"{\\rtf1{\\stylesheet", styles, "}", text})},
        {"list overrides", Cat({"{\\rtf1{\\*\\listoverridetable", overrides, "}", text})},
    };
    for (const auto& c : cases) {
        for (int format : {QRVL_FORMAT_HTML, QRVL_FORMAT_TEXT}) {
            SCOPED_TRACE(Cat({c.name, format == QRVL_FORMAT_HTML ? " html" : " text"}));
            const Page page = ConvertMemory(c.rtf, format);
            ASSERT_EQ(QRVL_OK, page.status);
            EXPECT_EQ(QRVL_SIZE_LIMIT, page.firstFault);
            EXPECT_EQ(1u, page.repairs);
            EXPECT_NE(std::string::npos, page.firstMessage.find("left out")) << page.firstMessage;
            EXPECT_NE(std::string::npos, page.output.find("first"));
            EXPECT_NE(std::string::npos, page.output.find("second"));
        }
    }
}

// Lists and overrides are found by number whatever order they are given
// in, and a font table read after the first text still names its fonts.
TEST(Html5Limits, TablesAreFoundByNumberInAnyOrder) {
    const std::string lists =
        "{\\*\\listtable"
        "{\\list\\listid20{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}}}"
        "{\\list\\listid10{\\listlevel\\levelnfc0\\levelstartat7{\\leveltext\\'02\\'00.;}}}}"
        "{\\*\\listoverridetable{\\listoverride\\listid10\\ls2}{\\listoverride\\listid20\\ls1}}";
    const Page page = ConvertMemory(Cat({"{\\rtf1", lists, "\\pard\\ls2 seven\\par\\pard\\ls1 dot\\par}"}));
    ASSERT_EQ(QRVL_OK, page.status);
    EXPECT_NE(std::string::npos, page.output.find("<ol start=\"7\"")) << page.output;
    EXPECT_NE(std::string::npos, page.output.find("<ul")) << page.output;
    EXPECT_LT(page.output.find("seven"), page.output.find("dot"));

    const Page late = ConvertMemory("{\\rtf1 a\\par{\\fonttbl{\\f9\\fmodern Courier New;}{\\f3 Arial;}}{\\f9 b}\\par}");
    ASSERT_EQ(QRVL_OK, late.status);
    EXPECT_EQ(0u, late.repairs) << late.firstMessage;
    // The page's style element is written before it; the font is still found.
    EXPECT_NE(std::string::npos, late.output.find("class=\"f9\"")) << late.output;
}

} // namespace
} // namespace qrvl::html5::test

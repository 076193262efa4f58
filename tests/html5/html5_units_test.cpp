// The html5 profile's tables and checks, its limits, its callbacks, and an
// adversarial table of hostile documents.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include <algorithm>

#include "html5/anchors.h"
#include "html5/convert.h"
#include "html5/css.h"
#include "html5/escape.h"
#include "html5/field.h"
#include "html5/keywords.h"
#include "html5/look.h"
#include "html5/numbering.h"
#include "html5/reader.h"
#include "html5/sniff.h"
#include "html5/word_index.h"
#include "html5_support.h"
#include "test_support.h"
#include "wellformed.h"

namespace qrvl::html5::test {
namespace {

struct IndexRow {
    std::string_view name;
};
// Names of 1 to 20 letters, two of them alike in their first 16.
constexpr IndexRow IndexRows[] = {{"b"},
                                  {"par"},
                                  {"htmltag"},
                                  {"htmlrtf"},
                                  {"abcdefgh"},
                                  {"abcdefghi"},
                                  {"abcdefghijklmnop"},
                                  {"abcdefghijklmnopq"},
                                  {"abcdefghijklmnopqrst"}};
// Both are built at compile time from the same rows. A lookup takes the index, the keys and the
// rows together, so all three must come from one array in one order.
constexpr auto RowIndex = BuildWordIndex<6>(IndexRows);
constexpr auto RowKeys = BuildWordKeys(RowIndex, IndexRows);

// A word as the scanner holds it: its letters, then zeros.
const IndexRow* FindAsScanned(std::string_view name) {
    // The zero fill supplies the padding, since copy writes no terminator. The longest name tried
    // here has 20 letters, which leaves 28 zero bytes after it.
    alignas(16) char padded[48] = {};
    name.copy(padded, name.size());
    return FindPaddedWord(RowIndex, RowKeys, IndexRows, padded, name.size());
}

TEST(WordIndex, ScannedNamesFindTheirRowsAndNoOther) {
    for (const IndexRow& row : IndexRows) {
        // The address is compared, not the name, so a lookup that lands on another row or on a
        // copy fails. The plain and the padded lookup must agree on each row.
        EXPECT_EQ(FindWord(RowIndex, IndexRows, row.name), &row) << row.name;
        EXPECT_EQ(FindAsScanned(row.name), &row) << row.name;
    }
    // Near misses: a prefix of a row, a row with a letter more, and a row with its last letter
    // changed. Those past 16 letters share their first 16 with a real row, as "abcdefghijklmnopr"
    // does with "abcdefghijklmnopq", so a lookup that compared only 16 bytes would wrongly find
    // them.
    for (std::string_view miss : {"", "pa", "pars", "htmltags", "htmlrtg", "abcdefg", "abcdefghj", "abcdefghijklmno",
                                  "abcdefghijklmnopr", "abcdefghijklmnopqr", "abcdefghijklmnopqrsu"}) {
        EXPECT_EQ(FindWord(RowIndex, IndexRows, miss), nullptr) << miss;
        EXPECT_EQ(FindAsScanned(miss), nullptr) << miss;
    }
}

TEST(Html5Keywords, TableIsSortedWithoutDuplicatesAndFound) {
    const auto table = KeywordTable();
    ASSERT_GT(table.size(), 100u);
    // Strictly less, so two equal neighbours fail as well; in a sorted table that rules out
    // duplicates anywhere.
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].name, table[i].name) << table[i].name;
    for (const Keyword& k : table) {
        const Keyword* found = FindKeyword(k.name);
        ASSERT_NE(nullptr, found) << k.name;
        EXPECT_EQ(&k, found);
    }
    // Includes a row's name cut short, one with a letter added, and "uc1": the number after a
    // control word is its parameter, not part of the name, so a lookup must not accept it.
    for (std::string_view unknown : {"", "a", "bb", "zzzz", "pa", "parx", "uc1"})
        EXPECT_EQ(nullptr, FindKeyword(unknown));
}

// The fuzz target's dictionary holds every control word of the table, so a
// word added to the table is fuzzed too.
TEST(Html5Keywords, FuzzDictionaryHoldsEveryKeyword) {
    const std::string dict = qrvl::test::ReadFile(QRVL_SOURCE_ROOT "/fuzz/html5.dict");
    // Looks for the whole end of an entry, from the equals sign to the line end. Without the
    // closing quote, the entry for "pard" would also satisfy the search for "par".
    for (const Keyword& k : KeywordTable())
        EXPECT_NE(std::string::npos, dict.find("=\"\\\\" + std::string(k.name) + "\"\n")) << k.name;
}

TEST(Html5Look, TableIsSortedAndFoundAndApartFromTheReaders) {
    const auto table = LookKeywordTable();
    ASSERT_GT(table.size(), 40u);
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].name, table[i].name) << table[i].name;
    for (const LookKeyword& k : table) {
        EXPECT_EQ(&k, FindLookKeyword(k.name)) << k.name;
        // Looked up only when the reader's own table has no row for it.
        EXPECT_EQ(nullptr, FindKeyword(k.name)) << k.name;
    }
    for (std::string_view unknown : {"", "a", "f", "s", "zz", "fsx", "qq"})
        EXPECT_EQ(nullptr, FindLookKeyword(unknown));
    // Both keyword tables share this one dictionary, so a word added to either needs a line in it.
    const std::string dict = qrvl::test::ReadFile(QRVL_SOURCE_ROOT "/fuzz/html5.dict");
    for (const LookKeyword& k : table)
        EXPECT_NE(std::string::npos, dict.find("=\"\\\\" + std::string(k.name) + "\"\n")) << k.name;
}

// Font names reach CSS strings in the style element and in style
// attributes: nothing in them may end the string, the declaration, the
// rule, the attribute or the element.
TEST(Html5Look, FontNamesAreFilteredForCss) {
    // Characters other than letters, digits, spaces, hyphens and underscores are dropped rather
    // than escaped when they are ASCII, and runs of spaces shrink to one. The name is then quoted
    // if it could be read as something else in CSS: "Serif" is a generic family, "3D Font" starts
    // with a digit, and names with non-ASCII letters are quoted too. The generic family follows
    // after a comma, or stands alone when the name is empty.
    struct Row {
        std::string_view name;
        int codePage;
        GenericFamily family;
        std::string_view value;
    } rows[] = {
        {"Times New Roman", 1252, FamilySerif, "Times New Roman,serif"},
        {"  Arial   Black ", 1252, FamilySans, "Arial Black,sans-serif"},
        {"", 1252, FamilyMono, "monospace"},
        {"", 1252, FamilyNone, ""},
        {"Odd", 1252, FamilyNone, "Odd"},
        {"Serif", 1252, FamilySerif, "'Serif',serif"},
        {"ui-sans", 1252, FamilyNone, "'ui-sans'"},
        {"3D Font", 1252, FamilyNone, "'3D Font'"},
        {"A-b_c d2", 1252, FamilyNone, "A-b_c d2"},
        {"</style><script>alert(1)</script>", 1252, FamilyNone, "stylescriptalert1script"},
        {"a\"b'c\\d;e{f}g<h>i", 1252, FamilySans, "abcdefghi,sans-serif"},
        {"x\ny\rz\x01\x7Fw", 1252, FamilyNone, "xyzw"},
        {"url(javascript:x)", 1252, FamilyNone, "urljavascriptx"},
        {"Black & White", 1252, FamilyNone, "Black White"}, // "&" is a reference in an attribute
        {"\x82\x6C\x82\x72 \x96\xBE\x92\xA9", 932, FamilyNone, "'\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D'"},
        {"Caf\xE9 \x85", 1252, FamilyNone, "'Caf\xC3\xA9 \xE2\x80\xA6'"},
        {"\x85\x9F", 999999, FamilyNone, "'\xE2\x80\xA6\xC5\xB8'"},
    };
    // The name's bytes are decoded with the font's own code page first, so 82 6C in page 932 is
    // one full-width letter. An unknown page such as 999999 gives what 1252 gives: 85 9F becomes
    // an ellipsis and a Y with diaeresis.
    for (const Row& r : rows) EXPECT_EQ(r.value, FontFamilyValue(r.name, r.codePage, r.family)) << r.name;
    // A long name is cut to a bounded length.
    EXPECT_LT(FontFamilyValue(std::string(5000, 'A'), 1252, FamilyNone).size(), 100u);
}

TEST(Html5Look, LengthsAndColoursAsCss) {
    // A twip is a twentieth of a point, so 283 twips are 14.15pt and 1 twip is 0.05pt. Trailing
    // zeros are dropped, the sign is kept, and zero is written without a unit.
    struct Row {
        std::int64_t twips;
        std::string_view css;
    } rows[] = {{0, "0"},         {20, "1pt"},   {360, "18pt"},   {-10, "-0.5pt"},
                {283, "14.15pt"}, {1, "0.05pt"}, {-1440, "-72pt"}};
    for (const Row& r : rows) {
        std::string out;
        AppendPoints(out, r.twips);
        EXPECT_EQ(r.css, out) << r.twips;
    }
    std::string color;
    // Red is in the high byte, and leading zeros must be kept: 0x00A0FF written without them would
    // be another colour or none.
    AppendColor(color, 0x00A0FF);
    EXPECT_EQ("#00a0ff", color);
    // The amount is in hundredths of a percent, so 5000 is an even mix: halfway between 00 and FF
    // is 127.5, which rounds up to 80 hex. At 10000 the first colour is used alone, and at 0 the
    // second, where an automatic colour counts as white.
    EXPECT_EQ(0x808080u, Shade(0x000000, 0xFFFFFF, 5000));
    EXPECT_EQ(0xFF0000u, Shade(0xFF0000, AutoColor, 10000));
    EXPECT_EQ(0xFFFFFFu, Shade(AutoColor, AutoColor, 0));
    LookTables tables;
    // Entry 0 is the automatic colour, as when a colour table opens with a bare semicolon. Index 2
    // is past the end of this table and NoColor is no index at all, yet both must give the
    // automatic colour instead of reading outside the vector.
    tables.colors = {AutoColor, 0xFF0000};
    EXPECT_EQ(AutoColor, ColorOf(tables, 0));
    EXPECT_EQ(0xFF0000u, ColorOf(tables, 1));
    EXPECT_EQ(AutoColor, ColorOf(tables, 2));
    EXPECT_EQ(AutoColor, ColorOf(tables, NoColor));
    // A parameter below zero or at MaxColors becomes NoColor, so the highest index kept is
    // MaxColors - 1.
    EXPECT_EQ(NoColor, ColorIndex(-1));
    EXPECT_EQ(NoColor, ColorIndex(static_cast<std::int32_t>(MaxColors)));
}

TEST(Html5Escape, EscapesMarkupCharactersOnly) {
    // The double quote is escaped but the single quote is not, so the result fits text and
    // double-quoted attributes only. Text that already looks escaped is escaped again, "&amp;" to
    // "&amp;amp;", because the input is plain text and must be shown as it was. UTF-8 bytes pass
    // unchanged.
    struct Row {
        std::string_view in, out;
    } rows[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"<a href=\"x\">&amp;</a>", "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"},
        {"'single' stays", "'single' stays"},
        {"\xC3\xA9<", "\xC3\xA9&lt;"},
    };
    for (const Row& r : rows) {
        // Starts with text in it to show that the function appends and leaves what is already
        // there.
        std::string out = "prefix:";
        AppendEscaped(out, r.in);
        EXPECT_EQ("prefix:" + std::string(r.out), out);
    }
}

TEST(Html5Fields, InstructionsGiveAddressPlaceAndTitle) {
    // The first argument that belongs to no switch is the address, and a second one is ignored. \l
    // gives the place and \o the title. \t takes an argument that is thrown away: if it were not
    // consumed, "_blank" would become the address. \n and \h take none. A backslash inside quotes
    // keeps the next character, a missing closing quote ends at the end of the text, and the
    // field's name matches in either case but only as a whole word.
    struct Row {
        std::string_view instruction;
        FieldKind kind;
        std::string_view address, place, title;
    } rows[] = {
        {"HYPERLINK \"http://x/\"", FieldKind::Hyperlink, "http://x/", "", ""},
        {"  hyperlink http://x/?a=1 ", FieldKind::Hyperlink, "http://x/?a=1", "", ""},
        {"HYPERLINK \\l \"_Toc1\"", FieldKind::Hyperlink, "", "_Toc1", ""},
        {"HYPERLINK \\t \"_blank\" \\o \"tip\" \"a.htm\" \\m", FieldKind::Hyperlink, "a.htm", "", "tip"},
        {"HYPERLINK \\n \\h \"b.htm\" \"second\"", FieldKind::Hyperlink, "b.htm", "", ""},
        {"HYPERLINK \"C:\\\\dir\\\\x.doc\"", FieldKind::Hyperlink, "C:\\dir\\x.doc", "", ""},
        {"HYPERLINK \"q\\\"uote\"", FieldKind::Hyperlink, "q\"uote", "", ""},
        {"HYPERLINK \"unterminated", FieldKind::Hyperlink, "unterminated", "", ""},
        {"HYPERLINK \\l", FieldKind::Hyperlink, "", "", ""},
        {"HYPERLINKX \"http://x/\"", FieldKind::Other, "", "", ""},
        {"PAGE \\* MERGEFORMAT", FieldKind::Other, "", "", ""},
        {"", FieldKind::Other, "", "", ""},
    };
    for (const Row& r : rows) {
        const FieldInstruction f = ParseFieldInstruction(r.instruction);
        EXPECT_EQ(r.kind, f.kind) << r.instruction;
        EXPECT_EQ(r.address, f.address) << r.instruction;
        EXPECT_EQ(r.place, f.place) << r.instruction;
        EXPECT_EQ(r.title, f.title) << r.instruction;
    }
}

TEST(Html5Fields, AddressesBecomeSafeHrefsOrNone) {
    struct Row {
        std::string_view address;
        bool link;
        std::string_view href;
    } rows[] = {
        {"http://x/a b", true, "http://x/a%20b"},
        {"HTTPS://x/\"<>", true, "HTTPS://x/%22%3C%3E"},
        {"mailto:a@b", true, "mailto:a@b"},
        {"tel:+1", true, "tel:+1"},
        {"ftp://f/", true, "ftp://f/"},
        {"file:///c:\\x", true, "file:///c:/x"},
        {"dir\\sub\\f.doc", true, "dir/sub/f.doc"},
        {"../up.htm#x", true, "../up.htm#x"},
        {"d:\\a\\b", true, "file:///d:/a/b"},
        {"\\\\srv\\s", true, "file://srv/s"},
        {"\xC3\xA9.htm", true, "%C3%A9.htm"},
        {"javascript:alert(1)", false, ""},
        {"java\tscript:x", false, ""},
        {"vbscript:x", false, ""},
        {"data:,x", false, ""},
        {"news:x", false, ""},
        {"cid:x", false, ""},
        {"   ", false, ""},
    };
    for (const Row& r : rows) {
        // Filled beforehand to show that a refused address leaves the caller's string as it was.
        std::string href = "untouched";
        EXPECT_EQ(r.link, AddressHref(r.address, href)) << r.address;
        EXPECT_EQ(r.link ? std::string(r.href) : "untouched", href) << r.address;
    }
}

TEST(Html5Anchors, NamesBecomeSafeUniqueStableIds) {
    // Holds the names seen and the ids given out, so the order of the calls matters: the first
    // name to make an id takes it plain, and later ones get a suffix.
    AnchorIds ids;
    EXPECT_EQ("_Toc1", AnchorId(ids, "_Toc1"));
    EXPECT_EQ("a_b", AnchorId(ids, "a b"));
    EXPECT_EQ("a_b-2", AnchorId(ids, "a.b"));
    EXPECT_EQ("a_b", AnchorId(ids, "a b")); // the same name, the same id
    // Each character that may not stand in an id becomes one underscore: three before "script" and
    // one after it. An empty name still needs an id and gets a single underscore.
    EXPECT_EQ("___script_", AnchorId(ids, "\"><script>"));
    EXPECT_EQ("_", AnchorId(ids, ""));
    EXPECT_EQ("\xC3\xA9t\xC3\xA9", AnchorId(ids, "\xC3\xA9t\xC3\xA9"));
    // The cut must land on the limit itself, so this also needs MaxAnchorIdSize to be no more than
    // 300.
    const std::string& longId = AnchorId(ids, std::string(300, 'x'));
    EXPECT_EQ(MaxAnchorIdSize, longId.size());
}

// Many names that make the same id take the suffixes in order, and a suffix
// that a name of its own already took is passed over, wherever it comes.
TEST(Html5Anchors, SuffixesInOrderPastTakenOnes) {
    AnchorIds ids;
    // Taken first on purpose. When "a,b" comes as the third name to make "a_b", its turn would be
    // -3, which is in use, so it goes on to -4.
    EXPECT_EQ("a_b-3", AnchorId(ids, "a_b-3"));
    EXPECT_EQ("a_b", AnchorId(ids, "a b"));
    EXPECT_EQ("a_b-2", AnchorId(ids, "a.b"));
    EXPECT_EQ("a_b-4", AnchorId(ids, "a,b")); // -3 is a name's own id
    EXPECT_EQ("a_b-5", AnchorId(ids, "a;b"));
    // The name's own id was handed out just above as a suffixed one, so it is treated like any
    // clash and gets a suffix of its own after the whole name.
    EXPECT_EQ("a_b-5-2", AnchorId(ids, "a_b-5")); // a name that is another's id
    EXPECT_EQ("a_b-6", AnchorId(ids, "a:b"));
    // Two thousand names that all become "____".
    constexpr std::string_view Marks = ".,;:!?#$%&()*+/<=>@[]^{|}~";
    AnchorIds many;
    for (std::size_t i = 0; i < 2000; ++i) {
        std::string name;
        // Writes i as four digits in base 26, lowest digit first, with the marks as digits: i = 27
        // gives ",,..". The names are all different, since 26 to the fourth power is far above
        // 2000, yet each becomes four underscores, and the 28th gets "____-28".
        for (std::size_t k = 0, n = i; k < 4; ++k, n /= Marks.size()) name += Marks[n % Marks.size()];
        EXPECT_EQ(i == 0 ? std::string("____") : "____-" + std::to_string(i + 1), AnchorId(many, name)) << name;
    }
}

TEST(Html5Numbering, FormatsAndHtmlMarkerTypes) {
    // A number its format cannot write falls back to digits: letters have no zero, and Roman
    // numerals stop before 4000. Letters go on after Z with AA for 27. The Chicago marks are four,
    // then doubled, so 5 is two asterisks. DecimalZero pads to two digits, and a bullet has no
    // number to write.
    struct Row {
        std::int64_t n;
        NumberFormat format;
        std::string_view text;
    } rows[] = {
        {7, NumberFormat::Decimal, "7"},
        {1, NumberFormat::LowerLetter, "a"},
        {27, NumberFormat::UpperLetter, "AA"},
        {0, NumberFormat::LowerLetter, "0"},
        {1994, NumberFormat::UpperRoman, "MCMXCIV"},
        {4, NumberFormat::LowerRoman, "iv"},
        {4000, NumberFormat::LowerRoman, "4000"},
        {5, NumberFormat::Chicago, "**"},
        {2, NumberFormat::Chicago, "\u2020"},
        {3, NumberFormat::DecimalZero, "03"},
        {12, NumberFormat::DecimalZero, "12"},
        {3, NumberFormat::Bullet, ""},
        {-2, NumberFormat::Decimal, "-2"},
    };
    for (const Row& r : rows) {
        std::string out;
        AppendNumber(out, r.n, r.format);
        EXPECT_EQ(r.text, out) << r.n;
    }
    // The value is the type letter of an HTML ordered list; 0 says HTML has none for the format,
    // as with the Chicago marks and zero-padded numbers.
    EXPECT_EQ('i', HtmlNumberType(NumberFormat::LowerRoman));
    EXPECT_EQ('A', HtmlNumberType(NumberFormat::UpperLetter));
    EXPECT_EQ(0, HtmlNumberType(NumberFormat::Chicago));
    EXPECT_EQ(0, HtmlNumberType(NumberFormat::DecimalZero));
}

TEST(Html5Sniff, RefusesOrAcceptsByTheFirstBytes) {
    // A group that opens with a control word is enough to be accepted; if it is not \rtf, the
    // header counts as missing. The brace and backslash must touch, so "{ \rtf1}" is refused, and
    // a letter must follow, so "{\" is too. Only a byte order mark is skipped here: leading white
    // space is accepted but leaves skip at 0.
    struct Row {
        std::string_view bytes;
        int status;
        bool missingHeader;
        std::size_t skip;
    } rows[] = {
        {"{\\rtf1 x}", QRVL_OK, false, 0},
        {"\r\n {\\rtf1 x}", QRVL_OK, false, 0},
        {"\xEF\xBB\xBF{\\rtf1}", QRVL_OK, false, 3},
        {"{\\pard x}", QRVL_OK, true, 0},
        {"{\\*\\htmltag x}", QRVL_OK, true, 0},
        {"junk {\\b x}", QRVL_OK, true, 0},
        {"{ \\rtf1}", QRVL_NOT_RTF, false, 0},
        {"{\\", QRVL_NOT_RTF, false, 0},
        {"", QRVL_NOT_RTF, false, 0},
        {"%PDF-1.7", QRVL_NOT_RTF, false, 0},
    };
    for (const Row& r : rows) {
        const Sniffed s = SniffInput(reinterpret_cast<const unsigned char*>(r.bytes.data()), r.bytes.size());
        EXPECT_EQ(r.status, s.status) << r.bytes;
        EXPECT_EQ(r.missingHeader, s.missingHeader) << r.bytes;
        EXPECT_EQ(r.skip, s.skip) << r.bytes;
    }
}

TEST(Html5Sniff, LooksForAControlWordInTheFirstKibOnly) {
    std::string late(SniffSize, ' ');
    late += "{\\rtf1 x}";
    // The x makes the spaces something other than leading white space, which is accepted before a
    // header. It also moves the opening brace to offset SniffSize + 1, past the bytes looked at.
    EXPECT_EQ(QRVL_NOT_RTF, ConvertMemory("x" + late).status);
    // The group starts ten bytes before the end of the window and takes seven, so its control word
    // is just inside; the missing header is then a repair, not a refusal.
    std::string early(SniffSize - 10, 'x');
    early += "{\\b y}";
    const Page page = ConvertMemory(early);
    EXPECT_EQ(QRVL_OK, page.status);
    EXPECT_EQ(QRVL_MISSING_HEADER, page.firstFault);
}

TEST(Html5WellFormed, CatchesBrokenPages) {
    // The other tests rely on this checker, so it is tried on pages that must fail as well. It is
    // stricter than HTML itself: a bare ">", an unquoted attribute value, a self-closed br and
    // &nbsp; are all refused. The byte rows cover a lone continuation byte, an overlong form, a
    // control character, the noncharacter U+FFFE and a carriage return.
    struct Row {
        std::string_view html;
        bool good;
    } rows[] = {
        {"<p>a<b>b</b></p>\n", true},
        {"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n</head><body></body></html>", true},
        {"<p>a<br>b</p>", true},
        {"<p>&amp;&lt;&gt;&quot;</p>", true},
        {"<p>\xE2\x82\xAC</p>", true},
        {"<p>a", false},
        {"<p><b>a</p></b>", false},
        {"</p>", false},
        {"<br/>", false},
        {"<p>a</br></p>", false},
        {"<p>a < b</p>", false},
        {"<p>a > b</p>", false},
        {"<p>&nbsp;</p>", false},
        {"<p title=x>a</p>", false},
        {"<p title=\"<\">a</p>", false},
        {"<p>\x80</p>", false},
        {"<p>\xC0\xAF</p>", false},
        {"<p>\x01</p>", false},
        {"<p>\xEF\xBF\xBE</p>", false},
        {"<p>\r</p>", false},
    };
    for (const Row& r : rows) EXPECT_EQ(r.good, CheckWellFormed(r.html).empty()) << r.html;
}

// Hostile documents: nothing from the input may become markup.
TEST(Html5Adversarial, NothingInTheInputBecomesMarkup) {
    const std::string_view rows[] = {
        "{\\rtf1{\\info{\\title </title><script>alert(1)</script>}{\\author \"><script>}}x}",
        "{\\rtf1{\\info{\\keywords a\" onload=\"alert(1)}{\\subject <!-- -->}}x}",
        "{\\rtf1{\\fonttbl{\\f0\\fcharset0 <script>alert(1)</script>;}}\\f0 x}",
        "{\\rtf1{\\*\\bkmkstart \"><script>alert(1)</script>}x{\\*\\bkmkend \"><img src=x>}}",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\" \\\\o \"<b>\"}{\\fldrslt <click>}}}",
        "{\\rtf1 \\'3cscript\\'3e\\u60?img src=x onerror=alert(1)\\u62?}",
        "{\\rtf1\\ansicpg65001 \xC3\x28 \xA0\xA1 \xE2\x28\xA1 \xF0\x28\x8C\xBC \xF8\xA1\xA1\xA1\xA1 \xED\xA0\x80 x}",
        "{\\rtf1 a\x00<\x00b\\'00\\u0?c}",
        "{\\rtf1{\\*\\htmltag <script>}{\\*\\mhtmltag <iframe>}x}",
        "{\\rtf1\\ansicpg932 \\'82<\\'82&\\'81}",
        "{\\rtf1{\\header <header>}{\\footnote </section><section>}x}",
        "{\\rtf1\\lang1033\\deflang-1 x\\lang2147483647 y\\par}",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l \"\\\"><script>\"}{\\fldrslt x}}}",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x/\\\\\"><script>\" \\\\o \"\\\\\" onload=\\\\\"\"}{\\fldrslt "
        "x}}}",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \" data:text/html,<script>\"}{\\fldrslt x}}}",
        "{\\rtf1\\row\\row\\cell\\nestrow\\nestcell\\pard\\intbl a\\cell\\row\\row x\\nestcell y}",
        "{\\rtf1\\trowd\\cellx100\\pard\\intbl\\itap1000 a\\nestcell\\itap3 b\\cell\\nestrow\\itap0 c\\par}",
        "{\\rtf1\\trowd\\clvmrg\\clmrg\\cellx-5\\clmrg\\cellx-"
        "9\\pard\\intbl\\cell\\cell\\cell\\row\\trowd\\clvmrg\\cellx5\\intbl\\row}",
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'ff\\'1f<\\'08>}}\\listid1}}{\\*\\listoverridetable{"
        "\\listoverride\\listid1\\ls1}}\\pard\\ls1\\ilvl255 <li>\\par\\pard\\ls9 x\\par}",
        "{\\rtf1{\\*\\pn\\pnlvl99\\pnucrm{\\pntxtb <script>}}\\pard{\\*\\pn\\pnlvlbody\\pnstart-5{\\pntxta "
        "<b>}}x\\par}",
        "{\\rtf1{\\stylesheet{\\s1\\outlinelevel-3 heading 99;}{\\s2\\sbasedon2 heading 1;}}\\s1 a\\par\\s2 b\\par}",
        "{\\rtf1 a{\\chftn}{\\footnote\\ftnalt{\\footnote "
        "inner}{\\chftn}</section>}\\ftnstart-2147483648\\ftnnchi{\\chftn}{\\footnote x}}",
        // Hostile font names, style names and colour tables for the look.
        "{\\rtf1{\\fonttbl{\\f0\\fswiss </style><script>alert(1)</script>;}{\\f1\\froman A\"};}x;}"
        "{\\f2 \\'22\\'3b\\'7d\\'3c/style\\'3e\\'0a\\'5c\\'00url(x);}}\\f0 a\\f1 b\\f2 c\\par}",
        "{\\rtf1{\\stylesheet{\\s1\\fs40 </style><script>x</script>;}{\\*\\cs2\\cf1 \"><b>;}{\\s3\\sbasedon3\\qc "
        "s3;}{\\s4\\sbasedon5 a;}{\\s5\\sbasedon4\\li99 b;}}\\s1 a{\\cs2 b}\\par\\s4 c\\s3 d\\par}",
        "{\\rtf1{\\colortbl;\\red300\\green-5\\blue99999;\\red;\\green2;;\\red1\\green2\\blue3}\\cf1 a\\cf2 b"
        "\\cf3 c\\cf99999 d\\cf-1 e\\highlight5 f\\cb2147483647 g\\chshdng-9\\chcbpat70000 h\\par}",
        "{\\rtf1\\fs99999999\\li-2147483648\\ri2147483647\\sl-2147483648\\slmult1\\expnd-99999\\up2147483647 "
        "a\\dn-5\\fs-3\\expndtw2147483647\\box\\brdrw-9\\brdrdb\\brdrcf77 b\\par\\trowd\\clcbpat1\\clshdng20000"
        "\\clbrdrt\\brdrs\\cellx-50\\cellx2147483647\\pard\\intbl c\\cell d\\cell\\row}",
    };
    qrvl::test::TempDir dir;
    int index = 0;
    for (std::string_view row : rows) {
        const std::string rtf(row.data(), row.size());
        // Each way of writing a page puts the input's text in other places: the default page has
        // head and style, KEEP_HEADERS brings in the header text, FRAGMENT writes the body alone,
        // and NO_STYLE leaves the look out.
        for (unsigned flags :
             {0u, unsigned{QRVL_FLAG_KEEP_HEADERS}, unsigned{QRVL_FLAG_FRAGMENT}, unsigned{QRVL_FLAG_NO_STYLE}}) {
            const Page page = ConvertMemory(rtf, QRVL_FORMAT_HTML, flags);
            // Broken input is repaired, not refused, so even these documents must end with an OK
            // status.
            ASSERT_EQ(QRVL_OK, page.status) << rtf;
            EXPECT_EQ("", CheckWellFormed(page.output)) << rtf;
            // These match raw markup only. Text from the input keeps its words but not its
            // characters: "<script" is written with &lt; and a quote after onload= with &quot;, so
            // neither is found here.
            for (std::string_view bad : {"<script", "<img", "<iframe", "<!--", "onload=\"", "</section><section"})
                EXPECT_EQ(std::string::npos, page.output.find(bad)) << rtf << "\n" << page.output;
            // The style element holds rules alone: no markup, no escapes,
            // strings closed, and it ends once.
            const std::size_t open = page.output.find("<style>\n");
            if (open != std::string::npos) {
                const std::size_t close = page.output.find("</style>", open);
                ASSERT_NE(std::string::npos, close) << page.output;
                // 8 is the length of the opening tag with its line end, so the view holds just the
                // rules between the two tags.
                const std::string_view rules = std::string_view(page.output).substr(open + 8, close - open - 8);
                EXPECT_EQ(std::string_view::npos, rules.find_first_of("<>\\\"")) << rules;
                // Font names are the quoted strings here; an odd count would mean one is left open
                // and swallows the rules after it.
                EXPECT_EQ(0, std::count(rules.begin(), rules.end(), '\'') % 2) << rules;
                // The last closing tag in the page must also be the first one after the opening
                // tag, which shows that no rule ends the element early.
                EXPECT_EQ(page.output.rfind("</style"), close) << page.output;
            }
            // The number grows with each page, not each document, so the four pages of one
            // document do not overwrite each other.
            const std::string name = Cat({"adversarial", std::to_string(++index)});
            qrvl::test::WriteFile(dir / (name + (flags == QRVL_FLAG_FRAGMENT ? ".fragment.html" : ".html")),
                                  page.output);
        }
    }
#ifndef _WIN32
    EXPECT_TRUE(Html5libFindsNoErrors(dir.path()));
#endif
}

TEST(Html5Limits, DeepNestingConvertsWithoutRecursion) {
    // The first depth must stay within the limit and the second passes it by 5000. Code that
    // called itself for each group would risk running out of stack at such depths.
    struct Row {
        std::size_t depth;
        int firstFault;
    } rows[] = {
        {100000, 0},
        {MaxGroupDepth + 5000, QRVL_NESTING_TOO_DEEP},
    };
    for (const Row& r : rows) {
        std::string rtf = "{\\rtf1 ";
        rtf += std::string(r.depth, '{');
        rtf += "\\b deep";
        rtf += std::string(r.depth, '}');
        rtf += " after}";
        const Page page = ConvertMemory(rtf, QRVL_FORMAT_HTML, QRVL_FLAG_FRAGMENT);
        EXPECT_EQ(QRVL_OK, page.status);
        EXPECT_EQ(r.firstFault, page.firstFault) << r.depth;
        // Groups past the limit are reported once, not 5000 times.
        EXPECT_EQ(r.firstFault ? 1u : 0u, page.repairs) << r.depth;
        // The closing braces of groups past the limit must still be paired with their opening
        // ones. Otherwise the surplus would close outer groups too soon, and " after" would be
        // lost or reported as text after the end.
        EXPECT_EQ("<p><b>deep</b> after</p>\n", page.output) << r.depth;
    }
}

TEST(Html5Limits, HugeInfoFieldsAreCut) {
    std::string rtf = "{\\rtf1{\\info{\\title ";
    rtf += std::string(3 * MaxInfoSize, 'T');
    rtf += "}}x}";
    const Page page = ConvertMemory(rtf);
    EXPECT_EQ(QRVL_OK, page.status);
    // The title is three times the limit, so this bound fails unless it is cut; 1000 bytes are
    // left for the rest of the page.
    EXPECT_LT(page.output.size(), MaxInfoSize + 1000);
    // The closing tag right after MaxInfoSize letters shows that the cut keeps everything that
    // fits and adds nothing.
    EXPECT_NE(std::string::npos, page.output.find(std::string(MaxInfoSize, 'T') + "</title>"));
}

// Texts held with a size limit (info fields, field instructions, list
// labels) take the same characters however the input's blocks cut a run:
// each character that still fits, so a two-byte one at the limit is left
// out whole.
TEST(Html5Limits, LimitedTextsDoNotDependOnHowTheInputIsCut) {
    const std::string cyrillic(40000, '\xCF'); // "П" in code page 1251, two bytes in UTF-8
    const auto Repeat = [](std::string_view s, std::size_t n) {
        std::string r;
        while (n-- > 0) r += s;
        return r;
    };
    struct Case {
        const char* what;
        std::string rtf;
        std::string expected; // a part of the page
    };
    // In the first case "T" and 32767 two-byte letters make 65535 bytes, and one more would make
    // 65537. The leading T makes the count odd, so the limit falls inside a letter. For the link,
    // only its visible text is looked for; what its cut instruction gives is checked by comparing
    // the streamed pages.
    const Case cases[] = {
        {"a title", Cat({"{\\rtf1\\ansicpg1251{\\info{\\title T", cyrillic, "}}x}"}),
         Cat({"<title>T", Repeat("\xD0\x9F", 32767), "</title>"})},
        {"a \\pn label's text",
         Cat({"{\\rtf1{\\pntext 1}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta ", std::string(300, 'a'), "}}b\\par}"}),
         Cat({"1", std::string(255, 'a')})},
        {"a link's instruction",
         Cat({"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://e.com/", std::string(5000, 'p'),
              "\"}{\\fldrslt go}}\\par}"}),
         "go"},
    };
    for (const Case& c : cases) {
        const Page whole = ConvertMemory(c.rtf);
        ASSERT_EQ(QRVL_OK, whole.status) << c.what;
        EXPECT_NE(std::string::npos, whole.output.find(c.expected)) << c.what;
        // Small sizes cut runs nearly everywhere. 4093 lies just below a common buffer size and is
        // odd, so its cuts drift against blocks of a power of two.
        for (std::size_t piece : {1, 2, 3, 7, 64, 4093}) {
            const Page streamed = ConvertStream(c.rtf, piece);
            EXPECT_EQ(whole.output, streamed.output) << c.what << ", read " << piece << " bytes at a time";
        }
    }
}

// Past 16 MiB, held notes are written after the block that is open and a
// held table is written as it stands; both are reported, and no word is lost.
TEST(Html5Limits, HeldNotesAndTablesPastTheirLimitAreWrittenEarly) {
    const auto Count = [](const std::string& text, std::string_view what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const std::string filler(16 * 1024, 'w');
    // 1100 times 16 KiB is 17600 KiB against a limit of 16384. Only about 76 notes are left after
    // the limit is passed, too few to pass it again, which is why a single repair is expected
    // below.
    constexpr int Notes = 1100; // 1100 notes of 16 KiB pass 16 MiB
    std::string notes = "{\\rtf1 ";
    for (int i = 0; i < Notes; ++i)
        notes += Cat({"p", std::to_string(i), "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n", std::to_string(i),
                      " ", filler, "}\\par "});
    notes += "}";
    // 2200 rows of 8 KiB also make 17600 KiB, so the table too passes its limit only once.
    constexpr int Rows = 2200; // rows of 8 KiB pass 16 MiB
    std::string table = "{\\rtf1 ";
    for (int i = 0; i < Rows; ++i)
        table +=
            Cat({"\\trowd\\cellx3000\\pard\\intbl r", std::to_string(i), " ", filler.substr(0, 8192), "\\cell\\row "});
    table += "\\pard after\\par}";

    for (int format : {QRVL_FORMAT_HTML, QRVL_FORMAT_TEXT}) {
        const Page page = ConvertMemory(notes, format);
        ASSERT_EQ(QRVL_OK, page.status);
        EXPECT_EQ(QRVL_SIZE_LIMIT, page.firstFault) << format;
        EXPECT_EQ(1u, page.repairs) << format;
        // The held notes come out before the last paragraphs, not at the end.
        const std::size_t early = page.output.find(format == QRVL_FORMAT_HTML ? "doc-endnotes" : "[1] n0 ");
        ASSERT_NE(std::string::npos, early) << format;
        // The notes must come before the last paragraph; if all were held to the end, they would
        // follow it.
        EXPECT_LT(early, page.output.find(Cat({"p", std::to_string(Notes - 1)}))) << format;
        std::size_t at = 0;
        for (int i = 0; i < Notes; ++i) {
            // Each search starts where the last note was found, so this checks the order as well
            // as the presence. The space after the number keeps n1 from matching n10.
            at = page.output.find(Cat({" n", std::to_string(i), " "}), at);
            ASSERT_NE(std::string::npos, at) << "note " << i << ", format " << format;
        }
        if (format == QRVL_FORMAT_HTML) {
            EXPECT_EQ("", CheckWellFormed(page.output));
        }
    }

    const Page page = ConvertMemory(table);
    ASSERT_EQ(QRVL_OK, page.status);
    EXPECT_EQ(QRVL_SIZE_LIMIT, page.firstFault);
    EXPECT_EQ(1u, page.repairs);
    // Writing the table early must not split it: rows read after the limit go on in the same table
    // element, and the next check counts them all.
    EXPECT_EQ(1, Count(page.output, "<table>"));
    EXPECT_EQ(Rows, Count(page.output, "<tr>"));
    std::size_t at = 0;
    for (int i = 0; i < Rows; ++i) {
        at = page.output.find(Cat({">r", std::to_string(i), " "}), at);
        ASSERT_NE(std::string::npos, at) << "row " << i;
    }
    // Searched from the last row on, so the paragraph must follow the table rather than be drawn
    // into it.
    EXPECT_NE(std::string::npos, page.output.find("<p>after</p>", at));
    EXPECT_EQ("", CheckWellFormed(page.output));
}

TEST(Html5Faults, FirstFaultHasItsOffsetAndMessageAndAllAreCounted) {
    //                    0123456789012345
    const Page page = ConvertMemory("{\\rtf1 a}}b\\!c}");
    EXPECT_EQ(QRVL_OK, page.status);
    EXPECT_EQ(QRVL_STACK_UNDERFLOW, page.firstFault);
    // The brace at offset 8 closes the document's group, so the one at 9 is the first with nothing
    // to close.
    EXPECT_EQ(9u, page.firstOffset);
    EXPECT_EQ(3u, page.repairs); // }, text after the end (the RTF goes on; the last } ends it), \!
    EXPECT_EQ("a closing brace with no open group was ignored", page.firstMessage);
    const Page clean = ConvertMemory("{\\rtf1 a}");
    EXPECT_EQ(0u, clean.repairs);
    EXPECT_EQ(0, clean.firstFault);
    // Run writes "(null)" for a null pointer, so this also requires a conversion without faults to
    // give an empty message, not a null one.
    EXPECT_EQ("", clean.firstMessage);
}

// Offsets are in the input as read: a UTF-8 byte order mark counts, from
// memory and through a read callback alike.
TEST(Html5Faults, OffsetsCountAByteOrderMark) {
    // The mark adds three bytes, so the brace at 9 in the first row is at 12 in the second. In the
    // last row \fcharset99 starts at 19 but the fault is placed at 31, the X: the unknown page is
    // reported when the name has to be decoded, not when the number is read.
    struct Row {
        std::string_view rtf;
        int fault;
        unsigned long long offset;
    } rows[] = {
        {"{\\rtf1 a}}", QRVL_STACK_UNDERFLOW, 9},
        {"\xEF\xBB\xBF{\\rtf1 a}}", QRVL_STACK_UNDERFLOW, 12},
        {"\xEF\xBB\xBF{\\rtf1 \\'zz}", QRVL_INVALID_HEX, 12}, // the first bad digit
        {"\xEF\xBB\xBF{\\pard x}", QRVL_MISSING_HEADER, 3},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset99 X;}}x}", QRVL_UNKNOWN_CODE_PAGE, 31}, // the entry's name
    };
    for (const Row& r : rows) {
        // 0 stands for converting from memory. At one byte a read, the mark itself arrives in
        // three pieces and must still be recognised and counted.
        for (std::size_t readSize : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
            const Page page = readSize == 0 ? ConvertMemory(r.rtf) : ConvertStream(r.rtf, readSize);
            EXPECT_EQ(QRVL_OK, page.status) << r.rtf;
            EXPECT_EQ(r.fault, page.firstFault) << r.rtf << " read " << readSize;
            EXPECT_EQ(r.offset, page.firstOffset) << r.rtf << " read " << readSize;
        }
    }
}

// Counts its calls and returns a nonzero value, which tells the converter to stop.
int Refuse(const char*, std::size_t, void* calls) {
    ++*static_cast<int*>(calls);
    return 1;
}

long long FailingRead(void*, std::size_t, void*) { return -1; }

TEST(Html5Callbacks, WriteAndReadFailuresStopTheConversion) {
    // Long enough to need more than one write, as the last test keeps pieces below 200000 bytes. A
    // converter that ignored the refusal would call again, and the count would not stay at 1.
    const std::string rtf = "{\\rtf1 " + std::string(300000, 'x') + "}";
    Input in;
    in.data = reinterpret_cast<const unsigned char*>(rtf.data());
    in.size = rtf.size();
    qrvl_options options{sizeof(qrvl_options), QRVL_PROFILE_HTML5, QRVL_FORMAT_HTML, 0, nullptr, nullptr};
    qrvl_result result{sizeof(qrvl_result), 0, 0, 0, 0, nullptr, 0};
    int calls = 0;
    EXPECT_EQ(QRVL_WRITE_FAILED, Convert(in, options, Refuse, &calls, result));
    EXPECT_EQ(QRVL_WRITE_FAILED, result.status);
    EXPECT_EQ(1, calls);

    Input failing;
    // Leaves data unset, so the input can come only from the callback, whose negative result means
    // failure where 0 would mean the end.
    failing.read = FailingRead;
    std::string out;
    EXPECT_EQ(QRVL_READ_FAILED, Convert(
                                    failing, options, [](const char*, std::size_t, void*) { return 0; }, &out, result));
    // With no write callback there is nowhere to send the page, so the call is refused as an
    // argument error.
    EXPECT_EQ(QRVL_INVALID_ARGUMENT, Convert(in, options, nullptr, nullptr, result));
}

TEST(Html5Output, SameBytesEveryTimeAndPiecesOfBoundedSize) {
    std::string rtf = "{\\rtf1\\ansicpg1251 ";
    for (int i = 0; i < 20000; ++i) rtf += "{\\b \\'cf\\'f0} \\u8364? text\\par ";
    rtf += "}";
    const Page a = ConvertMemory(rtf), b = ConvertMemory(rtf);
    EXPECT_EQ(a.output, b.output);
    // At least 20 bytes a paragraph; with its tags each takes 28, so the page is about 560000
    // bytes and cannot fit in one piece under the bound checked below.
    EXPECT_GT(a.output.size(), 400000u);
    EXPECT_EQ(std::string::npos, a.output.find('\r'));
    std::size_t largest = 0;
    Input in;
    in.data = reinterpret_cast<const unsigned char*>(rtf.data());
    in.size = rtf.size();
    qrvl_options options{sizeof(qrvl_options), QRVL_PROFILE_HTML5, QRVL_FORMAT_HTML, 0, nullptr, nullptr};
    qrvl_result result{sizeof(qrvl_result), 0, 0, 0, 0, nullptr, 0};
    Convert(
        in, options,
        [](const char*, std::size_t size, void* user) {
            auto& l = *static_cast<std::size_t*>(user);
            // Keeps only the largest size seen and drops the bytes, since the output itself was
            // compared above.
            l = std::max(l, size);
            return 0;
        },
        &largest, result);
    // Shows that the page is passed on as it grows: held whole and written at the end, it would
    // arrive as one piece well over this size.
    EXPECT_LT(largest, 200000u);
}

} // namespace
} // namespace qrvl::html5::test

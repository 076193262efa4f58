#include "html5/keywords.h"

#include <cstdint>
#include <iterator>

#include "html5/events.h"
#include "html5/numbering.h"
#include "html5/table_hold.h"

namespace qrvl::html5 {
namespace {

constexpr std::int32_t D(Dest d) { return static_cast<std::int32_t>(d); }
constexpr std::int32_t S(SpanKind s) { return static_cast<std::int32_t>(s); }
constexpr std::int32_t L(ListWordKind k) { return static_cast<std::int32_t>(k); }
constexpr std::int32_t Pf(NumberFormat f) { return PnFormat + static_cast<std::int32_t>(f); }
constexpr std::int32_t Fn(NumberFormat f) { return NoteFormatValue(false, static_cast<int>(f)); }
constexpr std::int32_t En(NumberFormat f) { return NoteFormatValue(true, static_cast<int>(f)); }

// Sorted by name (byte order), to keep it readable; a test checks it.
// clang-format off
constexpr Keyword Keywords[] = {
    /*   0 */ {"aftnnalc",            Action::NoteFormat,      En(NumberFormat::LowerLetter)},
    /*   1 */ {"aftnnar",             Action::NoteFormat,      En(NumberFormat::Decimal)},
    /*   2 */ {"aftnnauc",            Action::NoteFormat,      En(NumberFormat::UpperLetter)},
    /*   3 */ {"aftnnchi",            Action::NoteFormat,      En(NumberFormat::Chicago)},
    /*   4 */ {"aftnnrlc",            Action::NoteFormat,      En(NumberFormat::LowerRoman)},
    /*   5 */ {"aftnnruc",            Action::NoteFormat,      En(NumberFormat::UpperRoman)},
    /*   6 */ {"aftnsep",             Action::Destination,     D(Dest::Skip)},
    /*   7 */ {"aftnsepc",            Action::Destination,     D(Dest::Skip)},
    /*   8 */ {"aftnstart",           Action::NoteStart,       1},
    /*   9 */ {"annotation",          Action::Destination,     D(Dest::Skip)},
    /*  10 */ {"ansi",                Action::DocCodePage,     1252},
    /*  11 */ {"ansicpg",             Action::AnsiCodePage,    0},
    /*  12 */ {"atnauthor",           Action::Destination,     D(Dest::Skip)},
    /*  13 */ {"atndate",             Action::Destination,     D(Dest::Skip)},
    /*  14 */ {"atnicn",              Action::Destination,     D(Dest::Skip)},
    /*  15 */ {"atnid",               Action::Destination,     D(Dest::Skip)},
    /*  16 */ {"atnparent",           Action::Destination,     D(Dest::Skip)},
    /*  17 */ {"atnref",              Action::Destination,     D(Dest::Skip)},
    /*  18 */ {"atrfend",             Action::Destination,     D(Dest::Skip)},
    /*  19 */ {"atrfstart",           Action::Destination,     D(Dest::Skip)},
    /*  20 */ {"author",              Action::Destination,     D(Dest::Author)},
    /*  21 */ {"b",                   Action::Span,            S(SpanKind::Bold)},
    /*  22 */ {"background",          Action::Destination,     D(Dest::Skip)},
    /*  23 */ {"bkmkcolf",            Action::Destination,     D(Dest::Skip)},
    /*  24 */ {"bkmkcolt",            Action::Destination,     D(Dest::Skip)},
    /*  25 */ {"bkmkend",             Action::Destination,     D(Dest::Skip)},
    /*  26 */ {"bkmkstart",           Action::Destination,     D(Dest::Bookmark)},
    /*  27 */ {"blipuid",             Action::Destination,     D(Dest::Skip)},
    /*  28 */ {"bullet",              Action::Character,       0x2022},
    /*  29 */ {"buptim",              Action::Destination,     D(Dest::Skip)},
    /*  30 */ {"category",            Action::Destination,     D(Dest::Skip)},
    /*  31 */ {"cell",                Action::Cell,            0},
    /*  32 */ {"cellx",               Action::CellBoundary,    0},
    /*  33 */ {"chftn",               Action::NoteMark,        0},
    /*  34 */ {"clmgf",               Action::CellMergeFlag,   MergeFirst},
    /*  35 */ {"clmrg",               Action::CellMergeFlag,   MergeNext},
    /*  36 */ {"clvmgf",              Action::CellMergeFlag,   VerticalFirst},
    /*  37 */ {"clvmrg",              Action::CellMergeFlag,   VerticalNext},
    /*  38 */ {"colorschememapping",  Action::Destination,     D(Dest::Skip)},
    /*  39 */ {"colortbl",            Action::Destination,     D(Dest::Skip)},
    /*  40 */ {"column",              Action::PageEnd,         0},
    /*  41 */ {"comment",             Action::Destination,     D(Dest::Skip)},
    /*  42 */ {"company",             Action::Destination,     D(Dest::Skip)},
    /*  43 */ {"cpg",                 Action::FontCodePage,    0},
    /*  44 */ {"creatim",             Action::Destination,     D(Dest::Skip)},
    /*  45 */ {"datafield",           Action::Destination,     D(Dest::Skip)},
    /*  46 */ {"datastore",           Action::Destination,     D(Dest::Skip)},
    /*  47 */ {"deff",                Action::DefaultFont,     0},
    /*  48 */ {"deflang",             Action::DefaultLang,     0},
    /*  49 */ {"deleted",             Action::Deleted,         0},
    /*  50 */ {"dibitmap",            Action::Destination,     D(Dest::Skip)},
    /*  51 */ {"do",                  Action::Destination,     D(Dest::Keep)},
    /*  52 */ {"doccomm",             Action::Destination,     D(Dest::Skip)},
    /*  53 */ {"docvar",              Action::Destination,     D(Dest::Skip)},
    /*  54 */ {"emdash",              Action::Character,       0x2014},
    /*  55 */ {"emspace",             Action::Character,       0x2003},
    /*  56 */ {"endash",              Action::Character,       0x2013},
    /*  57 */ {"enspace",             Action::Character,       0x2002},
    /*  58 */ {"f",                   Action::Font,            0},
    /*  59 */ {"falt",                Action::Destination,     D(Dest::Skip)},
    /*  60 */ {"fchars",              Action::Destination,     D(Dest::Skip)},
    /*  61 */ {"fcharset",            Action::Charset,         0},
    /*  62 */ {"field",               Action::Field,           0},
    /*  63 */ {"filetbl",             Action::Destination,     D(Dest::Skip)},
    /*  64 */ {"fldinst",             Action::Destination,     D(Dest::FieldInst)},
    /*  65 */ {"fldrslt",             Action::Destination,     D(Dest::FieldResult)},
    /*  66 */ {"fontemb",             Action::Destination,     D(Dest::Skip)},
    /*  67 */ {"fontfile",            Action::Destination,     D(Dest::Skip)},
    /*  68 */ {"fonttbl",             Action::Destination,     D(Dest::FontTable)},
    /*  69 */ {"footer",              Action::Destination,     D(Dest::Footer)},
    /*  70 */ {"footerf",             Action::Destination,     D(Dest::Footer)},
    /*  71 */ {"footerl",             Action::Destination,     D(Dest::Footer)},
    /*  72 */ {"footerr",             Action::Destination,     D(Dest::Footer)},
    /*  73 */ {"footnote",            Action::Destination,     D(Dest::Footnote)},
    /*  74 */ {"formfield",           Action::Destination,     D(Dest::Skip)},
    /*  75 */ {"ftnalt",              Action::EndnoteFlag,     0},
    /*  76 */ {"ftnnalc",             Action::NoteFormat,      Fn(NumberFormat::LowerLetter)},
    /*  77 */ {"ftnnar",              Action::NoteFormat,      Fn(NumberFormat::Decimal)},
    /*  78 */ {"ftnnauc",             Action::NoteFormat,      Fn(NumberFormat::UpperLetter)},
    /*  79 */ {"ftnnchi",             Action::NoteFormat,      Fn(NumberFormat::Chicago)},
    /*  80 */ {"ftnnrlc",             Action::NoteFormat,      Fn(NumberFormat::LowerRoman)},
    /*  81 */ {"ftnnruc",             Action::NoteFormat,      Fn(NumberFormat::UpperRoman)},
    /*  82 */ {"ftnsep",              Action::Destination,     D(Dest::Skip)},
    /*  83 */ {"ftnsepc",             Action::Destination,     D(Dest::Skip)},
    /*  84 */ {"ftnstart",            Action::NoteStart,       0},
    /*  85 */ {"generator",           Action::Destination,     D(Dest::Skip)},
    /*  86 */ {"header",              Action::Destination,     D(Dest::Header)},
    /*  87 */ {"headerf",             Action::Destination,     D(Dest::Header)},
    /*  88 */ {"headerl",             Action::Destination,     D(Dest::Header)},
    /*  89 */ {"headerr",             Action::Destination,     D(Dest::Header)},
    /*  90 */ {"hlinkbase",           Action::Destination,     D(Dest::Skip)},
    /*  91 */ {"i",                   Action::Span,            S(SpanKind::Italic)},
    /*  92 */ {"ilvl",                Action::ListWord,        L(ListWordKind::LevelIndex)},
    /*  93 */ {"info",                Action::Destination,     D(Dest::Info)},
    /*  94 */ {"intbl",               Action::InTable,         0},
    /*  95 */ {"itap",                Action::TableDepth,      0},
    /*  96 */ {"keywords",            Action::Destination,     D(Dest::Keywords)},
    /*  97 */ {"lang",                Action::Language,        0},
    /*  98 */ {"latentstyles",        Action::Destination,     D(Dest::Skip)},
    /*  99 */ {"lchars",              Action::Destination,     D(Dest::Skip)},
    /* 100 */ {"ldblquote",           Action::Character,       0x201C},
    /* 101 */ {"levelnfc",            Action::ListWord,        L(ListWordKind::LevelFormat)},
    /* 102 */ {"levelnfcn",           Action::ListWord,        L(ListWordKind::LevelFormat)},
    /* 103 */ {"levelnumbers",        Action::Destination,     D(Dest::Skip)},
    /* 104 */ {"levelstartat",        Action::ListWord,        L(ListWordKind::LevelStart)},
    /* 105 */ {"leveltext",           Action::Destination,     D(Dest::LevelText)},
    /* 106 */ {"lfolevel",            Action::ListWord,        L(ListWordKind::LfoLevel)},
    /* 107 */ {"line",                Action::Line,            0},
    /* 108 */ {"list",                Action::ListWord,        L(ListWordKind::List)},
    /* 109 */ {"listid",              Action::ListWord,        L(ListWordKind::ListId)},
    /* 110 */ {"listlevel",           Action::ListWord,        L(ListWordKind::ListLevel)},
    /* 111 */ {"listname",            Action::Destination,     D(Dest::Skip)},
    /* 112 */ {"listoverride",        Action::ListWord,        L(ListWordKind::Override)},
    /* 113 */ {"listoverridestartat", Action::ListWord,        L(ListWordKind::OverrideStartAt)},
    /* 114 */ {"listoverridetable",   Action::Destination,     D(Dest::ListOverrideTable)},
    /* 115 */ {"listpicture",         Action::Destination,     D(Dest::Skip)},
    /* 116 */ {"listtable",           Action::Destination,     D(Dest::ListTable)},
    /* 117 */ {"listtext",            Action::Destination,     D(Dest::ListText)},
    /* 118 */ {"lquote",              Action::Character,       0x2018},
    /* 119 */ {"ls",                  Action::ListWord,        L(ListWordKind::Number)},
    /* 120 */ {"ltrmark",             Action::Character,       0x200E},
    /* 121 */ {"ltrpar",              Action::LtrParagraph,    0},
    /* 122 */ {"mac",                 Action::DocCodePage,     10000},
    /* 123 */ {"macpict",             Action::Destination,     D(Dest::Skip)},
    /* 124 */ {"manager",             Action::Destination,     D(Dest::Skip)},
    /* 125 */ {"mmathPr",             Action::Destination,     D(Dest::Skip)},
    /* 126 */ {"nestcell",            Action::NestCell,        0},
    /* 127 */ {"nestrow",             Action::NestRow,         0},
    /* 128 */ {"nesttableprops",      Action::Destination,     D(Dest::TableProps)},
    /* 129 */ {"nonesttables",        Action::Destination,     D(Dest::Skip)},
    /* 130 */ {"nonshppict",          Action::Destination,     D(Dest::Skip)},
    /* 131 */ {"nosupersub",          Action::NoSuperSub,      0},
    /* 132 */ {"objclass",            Action::Destination,     D(Dest::Skip)},
    /* 133 */ {"objdata",             Action::Destination,     D(Dest::Skip)},
    /* 134 */ {"objname",             Action::Destination,     D(Dest::Skip)},
    /* 135 */ {"oldcprops",           Action::Destination,     D(Dest::Skip)},
    /* 136 */ {"oldpprops",           Action::Destination,     D(Dest::Skip)},
    /* 137 */ {"oldsprops",           Action::Destination,     D(Dest::Skip)},
    /* 138 */ {"oldtprops",           Action::Destination,     D(Dest::Skip)},
    /* 139 */ {"operator",            Action::Destination,     D(Dest::Skip)},
    /* 140 */ {"outlinelevel",        Action::OutlineLevel,    0},
    /* 141 */ {"page",                Action::PageEnd,         0},
    /* 142 */ {"panose",              Action::Destination,     D(Dest::Skip)},
    /* 143 */ {"par",                 Action::ParagraphEnd,    0},
    /* 144 */ {"pard",                Action::Pard,            0},
    /* 145 */ {"passwordhash",        Action::Destination,     D(Dest::Skip)},
    /* 146 */ {"pc",                  Action::DocCodePage,     437},
    /* 147 */ {"pca",                 Action::DocCodePage,     850},
    /* 148 */ {"pgdsctbl",            Action::Destination,     D(Dest::Skip)},
    /* 149 */ {"pgptbl",              Action::Destination,     D(Dest::Skip)},
    /* 150 */ {"picprop",             Action::Destination,     D(Dest::Skip)},
    /* 151 */ {"pict",                Action::Destination,     D(Dest::Skip)},
    /* 152 */ {"plain",               Action::Plain,           0},
    /* 153 */ {"pn",                  Action::Destination,     D(Dest::Pn)},
    /* 154 */ {"pncard",              Action::PnWord,          Pf(NumberFormat::Decimal)},
    /* 155 */ {"pndec",               Action::PnWord,          Pf(NumberFormat::Decimal)},
    /* 156 */ {"pnlcltr",             Action::PnWord,          Pf(NumberFormat::LowerLetter)},
    /* 157 */ {"pnlcrm",              Action::PnWord,          Pf(NumberFormat::LowerRoman)},
    /* 158 */ {"pnlvl",               Action::PnWord,          PnLevel},
    /* 159 */ {"pnlvlblt",            Action::PnWord,          PnBullet},
    /* 160 */ {"pnlvlbody",           Action::PnWord,          PnBody},
    /* 161 */ {"pnlvlcont",           Action::PnWord,          PnCont},
    /* 162 */ {"pnord",               Action::PnWord,          Pf(NumberFormat::Decimal)},
    /* 163 */ {"pnseclvl",            Action::Destination,     D(Dest::Skip)},
    /* 164 */ {"pnstart",             Action::PnWord,          PnStart},
    /* 165 */ {"pntext",              Action::Destination,     D(Dest::ListText)},
    /* 166 */ {"pntxta",              Action::Destination,     D(Dest::PnAfter)},
    /* 167 */ {"pntxtb",              Action::Destination,     D(Dest::PnBefore)},
    /* 168 */ {"pnucltr",             Action::PnWord,          Pf(NumberFormat::UpperLetter)},
    /* 169 */ {"pnucrm",              Action::PnWord,          Pf(NumberFormat::UpperRoman)},
    /* 170 */ {"printim",             Action::Destination,     D(Dest::Skip)},
    /* 171 */ {"protusertbl",         Action::Destination,     D(Dest::Skip)},
    /* 172 */ {"qmspace",             Action::Character,       0x2005},
    /* 173 */ {"rdblquote",           Action::Character,       0x201D},
    /* 174 */ {"result",              Action::Destination,     D(Dest::Keep)},
    /* 175 */ {"revtbl",              Action::Destination,     D(Dest::Skip)},
    /* 176 */ {"revtim",              Action::Destination,     D(Dest::Skip)},
    /* 177 */ {"row",                 Action::Row,             0},
    /* 178 */ {"rquote",              Action::Character,       0x2019},
    /* 179 */ {"rsidtbl",             Action::Destination,     D(Dest::Skip)},
    /* 180 */ {"rtlmark",             Action::Character,       0x200F},
    /* 181 */ {"rtlpar",              Action::RtlParagraph,    0},
    /* 182 */ {"s",                   Action::Style,           0},
    /* 183 */ {"sbasedon",            Action::BasedOn,         0},
    /* 184 */ {"scaps",               Action::Span,            S(SpanKind::SmallCaps)},
    /* 185 */ {"sect",                Action::PageEnd,         0},
    /* 186 */ {"shpinst",             Action::Destination,     D(Dest::Keep)},
    /* 187 */ {"shprslt",             Action::Destination,     D(Dest::Skip)},
    /* 188 */ {"shptxt",              Action::Destination,     D(Dest::Keep)},
    /* 189 */ {"softline",            Action::Line,            0},
    /* 190 */ {"sp",                  Action::Destination,     D(Dest::Skip)},
    /* 191 */ {"strike",              Action::Span,            S(SpanKind::Strike)},
    /* 192 */ {"striked",             Action::Span,            S(SpanKind::Strike)},
    /* 193 */ {"stylesheet",          Action::Destination,     D(Dest::StyleSheet)},
    /* 194 */ {"sub",                 Action::Subscript,       0},
    /* 195 */ {"subject",             Action::Destination,     D(Dest::Subject)},
    /* 196 */ {"super",               Action::Superscript,     0},
    /* 197 */ {"tab",                 Action::Character,       0x0009},
    /* 198 */ {"tc",                  Action::Destination,     D(Dest::Skip)},
    /* 199 */ {"tcn",                 Action::Destination,     D(Dest::Skip)},
    /* 200 */ {"template",            Action::Destination,     D(Dest::Skip)},
    /* 201 */ {"themedata",           Action::Destination,     D(Dest::Skip)},
    /* 202 */ {"title",               Action::Destination,     D(Dest::Title)},
    /* 203 */ {"trhdr",               Action::HeaderRow,       0},
    /* 204 */ {"trleft",              Action::RowLeft,         0},
    /* 205 */ {"trowd",               Action::RowDefaults,     0},
    /* 206 */ {"txe",                 Action::Destination,     D(Dest::Skip)},
    /* 207 */ {"u",                   Action::Unicode,         0},
    /* 208 */ {"uc",                  Action::UnicodeSkip,     0},
    /* 209 */ {"ud",                  Action::Destination,     D(Dest::Ud)},
    /* 210 */ {"ul",                  Action::Span,            S(SpanKind::Underline)},
    /* 211 */ {"uld",                 Action::Span,            S(SpanKind::Underline)},
    /* 212 */ {"uldash",              Action::Span,            S(SpanKind::Underline)},
    /* 213 */ {"uldashd",             Action::Span,            S(SpanKind::Underline)},
    /* 214 */ {"uldashdd",            Action::Span,            S(SpanKind::Underline)},
    /* 215 */ {"uldb",                Action::Span,            S(SpanKind::Underline)},
    /* 216 */ {"ulhwave",             Action::Span,            S(SpanKind::Underline)},
    /* 217 */ {"ulldash",             Action::Span,            S(SpanKind::Underline)},
    /* 218 */ {"ulnone",              Action::UnderlineOff,    0},
    /* 219 */ {"ulth",                Action::Span,            S(SpanKind::Underline)},
    /* 220 */ {"ulthd",               Action::Span,            S(SpanKind::Underline)},
    /* 221 */ {"ulthdash",            Action::Span,            S(SpanKind::Underline)},
    /* 222 */ {"ulthdashd",           Action::Span,            S(SpanKind::Underline)},
    /* 223 */ {"ulthdashdd",          Action::Span,            S(SpanKind::Underline)},
    /* 224 */ {"ulthldash",           Action::Span,            S(SpanKind::Underline)},
    /* 225 */ {"ululdbwave",          Action::Span,            S(SpanKind::Underline)},
    /* 226 */ {"ulw",                 Action::Span,            S(SpanKind::Underline)},
    /* 227 */ {"ulwave",              Action::Span,            S(SpanKind::Underline)},
    /* 228 */ {"upr",                 Action::Destination,     D(Dest::Upr)},
    /* 229 */ {"userprops",           Action::Destination,     D(Dest::Skip)},
    /* 230 */ {"v",                   Action::Hidden,          0},
    /* 231 */ {"version",             Action::Destination,     D(Dest::Skip)},
    /* 232 */ {"wbitmap",             Action::Destination,     D(Dest::Skip)},
    /* 233 */ {"wgrffmtfilter",       Action::Destination,     D(Dest::Skip)},
    /* 234 */ {"wmetafile",           Action::Destination,     D(Dest::Skip)},
    /* 235 */ {"xe",                  Action::Destination,     D(Dest::Skip)},
    /* 236 */ {"xmlattrname",         Action::Destination,     D(Dest::Skip)},
    /* 237 */ {"xmlattrvalue",        Action::Destination,     D(Dest::Skip)},
    /* 238 */ {"xmlclose",            Action::Destination,     D(Dest::Skip)},
    /* 239 */ {"xmlname",             Action::Destination,     D(Dest::Skip)},
    /* 240 */ {"xmlnstbl",            Action::Destination,     D(Dest::Skip)},
    /* 241 */ {"xmlopen",             Action::Destination,     D(Dest::Skip)},
    /* 242 */ {"zwbo",                Action::Character,       0x200B},
    /* 243 */ {"zwj",                 Action::Character,       0x200D},
    /* 244 */ {"zwnbo",               Action::Character,       0x2060},
    /* 245 */ {"zwnj",                Action::Character,       0x200C},
    // clang-format on
};
static_assert(std::size(Keywords) == 246);

// ---- Lookup: an open-addressing hash index over Keywords, built at compile
// time from the table itself. A name that hashes to a slot is compared whole,
// so the index finds exactly the rows the table holds.

// From the length, the first letter and the last two: cheap, and spread
// enough over the table that a lookup rarely probes more than a slot or two
// (checked below).
constexpr std::uint32_t HashName(std::string_view name) {
    const std::size_t n = name.size();
    if (n == 0) return 0;
    auto at = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])); };
    std::uint32_t h = static_cast<std::uint32_t>(n);
    h = (h * 0x01000193u) ^ at(0);
    h = (h * 0x01000193u) ^ at(n >= 2 ? n - 2 : 0);
    return (h * 0x01000193u) ^ at(n - 1);
}

constexpr std::size_t IndexBits = 10;
constexpr std::size_t IndexSize = std::size_t{1} << IndexBits; // under a quarter full
static_assert(std::size(Keywords) * 4 < IndexSize);

constexpr std::size_t SlotOf(std::uint32_t hash) { return (hash * 0x9E3779B1u) >> (32 - IndexBits); }

struct KeywordIndex {
    std::uint16_t slot[IndexSize] = {}; // row + 1; 0: empty
};

constexpr KeywordIndex BuildIndex() {
    KeywordIndex index;
    for (std::size_t row = 0; row < std::size(Keywords); ++row) {
        std::size_t h = SlotOf(HashName(Keywords[row].name));
        while (index.slot[h] != 0) h = (h + 1) & (IndexSize - 1);
        index.slot[h] = static_cast<std::uint16_t>(row + 1);
    }
    return index;
}

constexpr KeywordIndex Index = BuildIndex();

// The longest run of probes a word of the table takes.
constexpr std::size_t LongestProbe() {
    std::size_t longest = 0;
    for (std::size_t row = 0; row < std::size(Keywords); ++row) {
        std::size_t probes = 1;
        for (std::size_t h = SlotOf(HashName(Keywords[row].name)); Index.slot[h] != row + 1;
             h = (h + 1) & (IndexSize - 1))
            ++probes;
        longest = probes > longest ? probes : longest;
    }
    return longest;
}
static_assert(LongestProbe() <= 6, "the keyword hash spreads the table badly");

} // namespace

const Keyword* FindKeyword(std::string_view name) {
    for (std::size_t h = SlotOf(HashName(name));; h = (h + 1) & (IndexSize - 1)) {
        const unsigned slot = Index.slot[h];
        if (slot == 0) return nullptr;
        const Keyword& row = Keywords[slot - 1];
        if (row.name.size() == name.size() && row.name == name) return &row;
    }
}

std::span<const Keyword> KeywordTable() { return Keywords; }

} // namespace qrvl::html5

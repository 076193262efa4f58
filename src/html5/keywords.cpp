#include "html5/keywords.h"

#include <cstdint>
#include <iterator>

#include "html5/events.h"
#include "html5/numbering.h"
#include "html5/picture.h"
#include "html5/table_hold.h"

namespace qrvl::html5 {
namespace {

constexpr std::int32_t D(Dest d) { return static_cast<std::int32_t>(d); }
constexpr std::int32_t S(SpanKind s) { return static_cast<std::int32_t>(s); }
constexpr std::int32_t L(ListWordKind k) { return static_cast<std::int32_t>(k); }
constexpr std::int32_t Pf(NumberFormat f) { return PnFormat + static_cast<std::int32_t>(f); }
constexpr std::int32_t Fn(NumberFormat f) { return NoteFormatValue(false, static_cast<int>(f)); }
constexpr std::int32_t En(NumberFormat f) { return NoteFormatValue(true, static_cast<int>(f)); }
constexpr std::int32_t Pw(PictureFormat f) { return PictFormatWord + static_cast<std::int32_t>(f); }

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
    /*  39 */ {"colortbl",            Action::Destination,     D(Dest::ColorTable)},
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
    /*  50 */ {"dibitmap",            Action::PictWord,        Pw(PictureFormat::Dib)},
    /*  51 */ {"do",                  Action::Destination,     D(Dest::Keep)},
    /*  52 */ {"doccomm",             Action::Destination,     D(Dest::Skip)},
    /*  53 */ {"docvar",              Action::Destination,     D(Dest::Skip)},
    /*  54 */ {"emdash",              Action::Character,       0x2014},
    /*  55 */ {"emfblip",             Action::PictWord,        Pw(PictureFormat::Emf)},
    /*  56 */ {"emspace",             Action::Character,       0x2003},
    /*  57 */ {"endash",              Action::Character,       0x2013},
    /*  58 */ {"enspace",             Action::Character,       0x2002},
    /*  59 */ {"f",                   Action::Font,            0},
    /*  60 */ {"falt",                Action::Destination,     D(Dest::Skip)},
    /*  61 */ {"fchars",              Action::Destination,     D(Dest::Skip)},
    /*  62 */ {"fcharset",            Action::Charset,         0},
    /*  63 */ {"field",               Action::Field,           0},
    /*  64 */ {"filetbl",             Action::Destination,     D(Dest::Skip)},
    /*  65 */ {"fldinst",             Action::Destination,     D(Dest::FieldInst)},
    /*  66 */ {"fldrslt",             Action::Destination,     D(Dest::FieldResult)},
    /*  67 */ {"fontemb",             Action::Destination,     D(Dest::Skip)},
    /*  68 */ {"fontfile",            Action::Destination,     D(Dest::Skip)},
    /*  69 */ {"fonttbl",             Action::Destination,     D(Dest::FontTable)},
    /*  70 */ {"footer",              Action::Destination,     D(Dest::Footer)},
    /*  71 */ {"footerf",             Action::Destination,     D(Dest::Footer)},
    /*  72 */ {"footerl",             Action::Destination,     D(Dest::Footer)},
    /*  73 */ {"footerr",             Action::Destination,     D(Dest::Footer)},
    /*  74 */ {"footnote",            Action::Destination,     D(Dest::Footnote)},
    /*  75 */ {"formfield",           Action::Destination,     D(Dest::Skip)},
    /*  76 */ {"ftnalt",              Action::EndnoteFlag,     0},
    /*  77 */ {"ftnnalc",             Action::NoteFormat,      Fn(NumberFormat::LowerLetter)},
    /*  78 */ {"ftnnar",              Action::NoteFormat,      Fn(NumberFormat::Decimal)},
    /*  79 */ {"ftnnauc",             Action::NoteFormat,      Fn(NumberFormat::UpperLetter)},
    /*  80 */ {"ftnnchi",             Action::NoteFormat,      Fn(NumberFormat::Chicago)},
    /*  81 */ {"ftnnrlc",             Action::NoteFormat,      Fn(NumberFormat::LowerRoman)},
    /*  82 */ {"ftnnruc",             Action::NoteFormat,      Fn(NumberFormat::UpperRoman)},
    /*  83 */ {"ftnsep",              Action::Destination,     D(Dest::Skip)},
    /*  84 */ {"ftnsepc",             Action::Destination,     D(Dest::Skip)},
    /*  85 */ {"ftnstart",            Action::NoteStart,       0},
    /*  86 */ {"generator",           Action::Destination,     D(Dest::Skip)},
    /*  87 */ {"header",              Action::Destination,     D(Dest::Header)},
    /*  88 */ {"headerf",             Action::Destination,     D(Dest::Header)},
    /*  89 */ {"headerl",             Action::Destination,     D(Dest::Header)},
    /*  90 */ {"headerr",             Action::Destination,     D(Dest::Header)},
    /*  91 */ {"hlinkbase",           Action::Destination,     D(Dest::Skip)},
    /*  92 */ {"i",                   Action::Span,            S(SpanKind::Italic)},
    /*  93 */ {"ilvl",                Action::ListWord,        L(ListWordKind::LevelIndex)},
    /*  94 */ {"info",                Action::Destination,     D(Dest::Info)},
    /*  95 */ {"intbl",               Action::InTable,         0},
    /*  96 */ {"itap",                Action::TableDepth,      0},
    /*  97 */ {"jpegblip",            Action::PictWord,        Pw(PictureFormat::Jpeg)},
    /*  98 */ {"keywords",            Action::Destination,     D(Dest::Keywords)},
    /*  99 */ {"lang",                Action::Language,        0},
    /* 100 */ {"latentstyles",        Action::Destination,     D(Dest::Skip)},
    /* 101 */ {"lchars",              Action::Destination,     D(Dest::Skip)},
    /* 102 */ {"ldblquote",           Action::Character,       0x201C},
    /* 103 */ {"levelnfc",            Action::ListWord,        L(ListWordKind::LevelFormat)},
    /* 104 */ {"levelnfcn",           Action::ListWord,        L(ListWordKind::LevelFormat)},
    /* 105 */ {"levelnumbers",        Action::Destination,     D(Dest::Skip)},
    /* 106 */ {"levelstartat",        Action::ListWord,        L(ListWordKind::LevelStart)},
    /* 107 */ {"leveltext",           Action::Destination,     D(Dest::LevelText)},
    /* 108 */ {"lfolevel",            Action::ListWord,        L(ListWordKind::LfoLevel)},
    /* 109 */ {"line",                Action::Line,            0},
    /* 110 */ {"list",                Action::ListWord,        L(ListWordKind::List)},
    /* 111 */ {"listid",              Action::ListWord,        L(ListWordKind::ListId)},
    /* 112 */ {"listlevel",           Action::ListWord,        L(ListWordKind::ListLevel)},
    /* 113 */ {"listname",            Action::Destination,     D(Dest::Skip)},
    /* 114 */ {"listoverride",        Action::ListWord,        L(ListWordKind::Override)},
    /* 115 */ {"listoverridestartat", Action::ListWord,        L(ListWordKind::OverrideStartAt)},
    /* 116 */ {"listoverridetable",   Action::Destination,     D(Dest::ListOverrideTable)},
    /* 117 */ {"listpicture",         Action::Destination,     D(Dest::Skip)},
    /* 118 */ {"listtable",           Action::Destination,     D(Dest::ListTable)},
    /* 119 */ {"listtext",            Action::Destination,     D(Dest::ListText)},
    /* 120 */ {"lquote",              Action::Character,       0x2018},
    /* 121 */ {"ls",                  Action::ListWord,        L(ListWordKind::Number)},
    /* 122 */ {"ltrmark",             Action::Character,       0x200E},
    /* 123 */ {"ltrpar",              Action::LtrParagraph,    0},
    /* 124 */ {"mac",                 Action::DocCodePage,     10000},
    /* 125 */ {"macpict",             Action::PictWord,        Pw(PictureFormat::Pict)},
    /* 126 */ {"manager",             Action::Destination,     D(Dest::Skip)},
    /* 127 */ {"mmathPr",             Action::Destination,     D(Dest::Skip)},
    /* 128 */ {"nestcell",            Action::NestCell,        0},
    /* 129 */ {"nestrow",             Action::NestRow,         0},
    /* 130 */ {"nesttableprops",      Action::Destination,     D(Dest::TableProps)},
    /* 131 */ {"nonesttables",        Action::Destination,     D(Dest::Skip)},
    /* 132 */ {"nonshppict",          Action::Destination,     D(Dest::NonShpPict)},
    /* 133 */ {"nosupersub",          Action::NoSuperSub,      0},
    /* 134 */ {"objclass",            Action::Destination,     D(Dest::Skip)},
    /* 135 */ {"objdata",             Action::Destination,     D(Dest::Skip)},
    /* 136 */ {"objname",             Action::Destination,     D(Dest::Skip)},
    /* 137 */ {"oldcprops",           Action::Destination,     D(Dest::Skip)},
    /* 138 */ {"oldpprops",           Action::Destination,     D(Dest::Skip)},
    /* 139 */ {"oldsprops",           Action::Destination,     D(Dest::Skip)},
    /* 140 */ {"oldtprops",           Action::Destination,     D(Dest::Skip)},
    /* 141 */ {"operator",            Action::Destination,     D(Dest::Skip)},
    /* 142 */ {"outlinelevel",        Action::OutlineLevel,    0},
    /* 143 */ {"page",                Action::PageEnd,         0},
    /* 144 */ {"panose",              Action::Destination,     D(Dest::Skip)},
    /* 145 */ {"par",                 Action::ParagraphEnd,    0},
    /* 146 */ {"pard",                Action::Pard,            0},
    /* 147 */ {"passwordhash",        Action::Destination,     D(Dest::Skip)},
    /* 148 */ {"pc",                  Action::DocCodePage,     437},
    /* 149 */ {"pca",                 Action::DocCodePage,     850},
    /* 150 */ {"pgdsctbl",            Action::Destination,     D(Dest::Skip)},
    /* 151 */ {"pgptbl",              Action::Destination,     D(Dest::Skip)},
    /* 152 */ {"pich",                Action::PictWord,        PicHeight},
    /* 153 */ {"pichgoal",            Action::PictWord,        PicGoalHeight},
    /* 154 */ {"picprop",             Action::Destination,     D(Dest::PicProp)},
    /* 155 */ {"picscalex",           Action::PictWord,        PicScaleX},
    /* 156 */ {"picscaley",           Action::PictWord,        PicScaleY},
    /* 157 */ {"pict",                Action::Destination,     D(Dest::Picture)},
    /* 158 */ {"picw",                Action::PictWord,        PicWidth},
    /* 159 */ {"picwgoal",            Action::PictWord,        PicGoalWidth},
    /* 160 */ {"plain",               Action::Plain,           0},
    /* 161 */ {"pmmetafile",          Action::PictWord,        Pw(PictureFormat::Other)},
    /* 162 */ {"pn",                  Action::Destination,     D(Dest::Pn)},
    /* 163 */ {"pncard",              Action::PnWord,          Pf(NumberFormat::Decimal)},
    /* 164 */ {"pndec",               Action::PnWord,          Pf(NumberFormat::Decimal)},
    /* 165 */ {"pngblip",             Action::PictWord,        Pw(PictureFormat::Png)},
    /* 166 */ {"pnlcltr",             Action::PnWord,          Pf(NumberFormat::LowerLetter)},
    /* 167 */ {"pnlcrm",              Action::PnWord,          Pf(NumberFormat::LowerRoman)},
    /* 168 */ {"pnlvl",               Action::PnWord,          PnLevel},
    /* 169 */ {"pnlvlblt",            Action::PnWord,          PnBullet},
    /* 170 */ {"pnlvlbody",           Action::PnWord,          PnBody},
    /* 171 */ {"pnlvlcont",           Action::PnWord,          PnCont},
    /* 172 */ {"pnord",               Action::PnWord,          Pf(NumberFormat::Decimal)},
    /* 173 */ {"pnseclvl",            Action::Destination,     D(Dest::Skip)},
    /* 174 */ {"pnstart",             Action::PnWord,          PnStart},
    /* 175 */ {"pntext",              Action::Destination,     D(Dest::ListText)},
    /* 176 */ {"pntxta",              Action::Destination,     D(Dest::PnAfter)},
    /* 177 */ {"pntxtb",              Action::Destination,     D(Dest::PnBefore)},
    /* 178 */ {"pnucltr",             Action::PnWord,          Pf(NumberFormat::UpperLetter)},
    /* 179 */ {"pnucrm",              Action::PnWord,          Pf(NumberFormat::UpperRoman)},
    /* 180 */ {"printim",             Action::Destination,     D(Dest::Skip)},
    /* 181 */ {"protusertbl",         Action::Destination,     D(Dest::Skip)},
    /* 182 */ {"qmspace",             Action::Character,       0x2005},
    /* 183 */ {"rdblquote",           Action::Character,       0x201D},
    /* 184 */ {"result",              Action::Destination,     D(Dest::Keep)},
    /* 185 */ {"revtbl",              Action::Destination,     D(Dest::Skip)},
    /* 186 */ {"revtim",              Action::Destination,     D(Dest::Skip)},
    /* 187 */ {"row",                 Action::Row,             0},
    /* 188 */ {"rquote",              Action::Character,       0x2019},
    /* 189 */ {"rsidtbl",             Action::Destination,     D(Dest::Skip)},
    /* 190 */ {"rtlmark",             Action::Character,       0x200F},
    /* 191 */ {"rtlpar",              Action::RtlParagraph,    0},
    /* 192 */ {"s",                   Action::Style,           0},
    /* 193 */ {"sbasedon",            Action::BasedOn,         0},
    /* 194 */ {"scaps",               Action::Span,            S(SpanKind::SmallCaps)},
    /* 195 */ {"sect",                Action::PageEnd,         0},
    /* 196 */ {"shp",                 Action::Destination,     D(Dest::Shape)},
    /* 197 */ {"shpgrp",              Action::Destination,     D(Dest::Shape)},
    /* 198 */ {"shpinst",             Action::Destination,     D(Dest::Keep)},
    /* 199 */ {"shppict",             Action::Destination,     D(Dest::ShpPict)},
    /* 200 */ {"shprslt",             Action::Destination,     D(Dest::ShapeResult)},
    /* 201 */ {"shptxt",              Action::Destination,     D(Dest::Keep)},
    /* 202 */ {"sn",                  Action::Destination,     D(Dest::PropName)},
    /* 203 */ {"softline",            Action::Line,            0},
    /* 204 */ {"sp",                  Action::Destination,     D(Dest::ShapeProp)},
    /* 205 */ {"strike",              Action::Span,            S(SpanKind::Strike)},
    /* 206 */ {"striked",             Action::Span,            S(SpanKind::Strike)},
    /* 207 */ {"stylesheet",          Action::Destination,     D(Dest::StyleSheet)},
    /* 208 */ {"sub",                 Action::Subscript,       0},
    /* 209 */ {"subject",             Action::Destination,     D(Dest::Subject)},
    /* 210 */ {"super",               Action::Superscript,     0},
    /* 211 */ {"sv",                  Action::Destination,     D(Dest::PropValue)},
    /* 212 */ {"tab",                 Action::Character,       0x0009},
    /* 213 */ {"tc",                  Action::Destination,     D(Dest::Skip)},
    /* 214 */ {"tcn",                 Action::Destination,     D(Dest::Skip)},
    /* 215 */ {"template",            Action::Destination,     D(Dest::Skip)},
    /* 216 */ {"themedata",           Action::Destination,     D(Dest::Skip)},
    /* 217 */ {"title",               Action::Destination,     D(Dest::Title)},
    /* 218 */ {"trhdr",               Action::HeaderRow,       0},
    /* 219 */ {"trleft",              Action::RowLeft,         0},
    /* 220 */ {"trowd",               Action::RowDefaults,     0},
    /* 221 */ {"txe",                 Action::Destination,     D(Dest::Skip)},
    /* 222 */ {"u",                   Action::Unicode,         0},
    /* 223 */ {"uc",                  Action::UnicodeSkip,     0},
    /* 224 */ {"ud",                  Action::Destination,     D(Dest::Ud)},
    /* 225 */ {"ul",                  Action::Span,            S(SpanKind::Underline)},
    /* 226 */ {"uld",                 Action::Span,            S(SpanKind::Underline)},
    /* 227 */ {"uldash",              Action::Span,            S(SpanKind::Underline)},
    /* 228 */ {"uldashd",             Action::Span,            S(SpanKind::Underline)},
    /* 229 */ {"uldashdd",            Action::Span,            S(SpanKind::Underline)},
    /* 230 */ {"uldb",                Action::Span,            S(SpanKind::Underline)},
    /* 231 */ {"ulhwave",             Action::Span,            S(SpanKind::Underline)},
    /* 232 */ {"ulldash",             Action::Span,            S(SpanKind::Underline)},
    /* 233 */ {"ulnone",              Action::UnderlineOff,    0},
    /* 234 */ {"ulth",                Action::Span,            S(SpanKind::Underline)},
    /* 235 */ {"ulthd",               Action::Span,            S(SpanKind::Underline)},
    /* 236 */ {"ulthdash",            Action::Span,            S(SpanKind::Underline)},
    /* 237 */ {"ulthdashd",           Action::Span,            S(SpanKind::Underline)},
    /* 238 */ {"ulthdashdd",          Action::Span,            S(SpanKind::Underline)},
    /* 239 */ {"ulthldash",           Action::Span,            S(SpanKind::Underline)},
    /* 240 */ {"ululdbwave",          Action::Span,            S(SpanKind::Underline)},
    /* 241 */ {"ulw",                 Action::Span,            S(SpanKind::Underline)},
    /* 242 */ {"ulwave",              Action::Span,            S(SpanKind::Underline)},
    /* 243 */ {"upr",                 Action::Destination,     D(Dest::Upr)},
    /* 244 */ {"userprops",           Action::Destination,     D(Dest::Skip)},
    /* 245 */ {"v",                   Action::Hidden,          0},
    /* 246 */ {"version",             Action::Destination,     D(Dest::Skip)},
    /* 247 */ {"wbitmap",             Action::PictWord,        Pw(PictureFormat::Ddb)},
    /* 248 */ {"wbmbitspixel",        Action::PictWord,        BitsPerPixel},
    /* 249 */ {"wbmplanes",           Action::PictWord,        Planes},
    /* 250 */ {"wbmwidthbytes",       Action::PictWord,        WidthBytes},
    /* 251 */ {"wgrffmtfilter",       Action::Destination,     D(Dest::Skip)},
    /* 252 */ {"wmetafile",           Action::PictWord,        Pw(PictureFormat::Wmf)},
    /* 253 */ {"xe",                  Action::Destination,     D(Dest::Skip)},
    /* 254 */ {"xmlattrname",         Action::Destination,     D(Dest::Skip)},
    /* 255 */ {"xmlattrvalue",        Action::Destination,     D(Dest::Skip)},
    /* 256 */ {"xmlclose",            Action::Destination,     D(Dest::Skip)},
    /* 257 */ {"xmlname",             Action::Destination,     D(Dest::Skip)},
    /* 258 */ {"xmlnstbl",            Action::Destination,     D(Dest::Skip)},
    /* 259 */ {"xmlopen",             Action::Destination,     D(Dest::Skip)},
    /* 260 */ {"zwbo",                Action::Character,       0x200B},
    /* 261 */ {"zwj",                 Action::Character,       0x200D},
    /* 262 */ {"zwnbo",               Action::Character,       0x2060},
    /* 263 */ {"zwnj",                Action::Character,       0x200C},
    // clang-format on
};
static_assert(std::size(Keywords) == 264);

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

constexpr std::size_t IndexBits = 11;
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

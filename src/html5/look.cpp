#include "html5/look.h"

#include <algorithm>
#include <iterator>

#include "html5/word_index.h"

namespace qrvl::html5 {
namespace {

constexpr std::int32_t A(Align a) { return static_cast<std::int32_t>(a); }
constexpr std::int32_t B(BorderStyle s) { return static_cast<std::int32_t>(s); }
constexpr std::int32_t F(GenericFamily f) { return static_cast<std::int32_t>(f); }
constexpr std::int32_t AllSides = 15;

// Sorted by name (byte order); a test checks it.
// clang-format off
constexpr LookKeyword Words[] = {
    {"blue",      LookProp::Blue,            0},
    {"box",       LookProp::ParaBorder,      AllSides},
    {"brdrb",     LookProp::ParaBorder,      1 << SideBottom},
    {"brdrcf",    LookProp::BorderColor,     0},
    {"brdrdash",  LookProp::BorderKind,      B(BorderDashed)},
    {"brdrdb",    LookProp::BorderKind,      B(BorderDouble)},
    {"brdrdot",   LookProp::BorderKind,      B(BorderDotted)},
    {"brdrhair",  LookProp::BorderKind,      B(BorderSolid)},
    {"brdrl",     LookProp::ParaBorder,      1 << SideLeft},
    {"brdrnone",  LookProp::BorderKind,      B(BorderNone)},
    {"brdrr",     LookProp::ParaBorder,      1 << SideRight},
    {"brdrs",     LookProp::BorderKind,      B(BorderSolid)},
    {"brdrt",     LookProp::ParaBorder,      1 << SideTop},
    {"brdrth",    LookProp::BorderKind,      B(BorderSolid)},
    {"brdrw",     LookProp::BorderWidth,     0},
    {"caps",      LookProp::Caps,            0},
    {"cb",        LookProp::Back,            0},
    {"cbpat",     LookProp::ParaBack,        0},
    {"cf",        LookProp::Color,           0},
    {"cfpat",     LookProp::ParaPattern,     0},
    {"chcbpat",   LookProp::Back,            0},
    {"chcfpat",   LookProp::Pattern,         0},
    {"chshdng",   LookProp::Shading,         0},
    {"clbrdrb",   LookProp::CellBorder,      1 << SideBottom},
    {"clbrdrl",   LookProp::CellBorder,      1 << SideLeft},
    {"clbrdrr",   LookProp::CellBorder,      1 << SideRight},
    {"clbrdrt",   LookProp::CellBorder,      1 << SideTop},
    {"clcbpat",   LookProp::CellBack,        0},
    {"clcfpat",   LookProp::CellPattern,     0},
    {"clshdng",   LookProp::CellShading,     0},
    {"cs",        LookProp::CharStyle,       0},
    {"dn",        LookProp::Down,            0},
    {"expnd",     LookProp::Expand,          0},
    {"expndtw",   LookProp::ExpandTwips,     0},
    {"fbidi",     LookProp::FontFamily,      F(FamilyNone)},
    {"fdecor",    LookProp::FontFamily,      F(FamilyFantasy)},
    {"fi",        LookProp::FirstIndent,     0},
    {"fmodern",   LookProp::FontFamily,      F(FamilyMono)},
    {"fnil",      LookProp::FontFamily,      F(FamilyNone)},
    {"froman",    LookProp::FontFamily,      F(FamilySerif)},
    {"fs",        LookProp::FontSize,        0},
    {"fscript",   LookProp::FontFamily,      F(FamilyCursive)},
    {"fswiss",    LookProp::FontFamily,      F(FamilySans)},
    {"ftech",     LookProp::FontFamily,      F(FamilyNone)},
    {"green",     LookProp::Green,           0},
    {"highlight", LookProp::Highlight,       0},
    {"li",        LookProp::LeftIndent,      0},
    {"lin",       LookProp::LeftIndent,      0},
    {"pagebb",    LookProp::PageBreakBefore, 0},
    {"qc",        LookProp::Align,           A(AlignCenter)},
    {"qd",        LookProp::Align,           A(AlignJustify)},
    {"qj",        LookProp::Align,           A(AlignJustify)},
    {"ql",        LookProp::Align,           A(AlignLeft)},
    {"qr",        LookProp::Align,           A(AlignRight)},
    {"red",       LookProp::Red,             0},
    {"ri",        LookProp::RightIndent,     0},
    {"rin",       LookProp::RightIndent,     0},
    {"sa",        LookProp::SpaceAfter,      0},
    {"sb",        LookProp::SpaceBefore,     0},
    {"shading",   LookProp::ParaShading,     0},
    {"sl",        LookProp::LineSpace,       0},
    {"slmult",    LookProp::LineMultiple,    0},
    {"up",        LookProp::Up,              0},
};
// clang-format on

// ---- Lookup: every control word the reader's own table lacks comes here,
// so the words are found through a hash index (html5/word_index.h).
constexpr WordIndex<9> Index = BuildWordIndex<9>(Words);
static_assert(LongestProbe(Index, Words) <= 6, "the look's word hash spreads the table badly");

// Lengths past about 55 inches are no layout a page shows.
constexpr std::int32_t MaxTwips = 80000;

std::int32_t Twips(std::int32_t parameter) { return std::clamp(parameter, -MaxTwips, MaxTwips); }
std::int16_t Small(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32000, 32000));
}
std::int16_t Percent(std::int32_t parameter) { return static_cast<std::int16_t>(std::clamp(parameter, 0, 10000)); }

void SetBorders(Border* borders, std::uint8_t sides, const LookKeyword& word, std::int32_t parameter) {
    for (int s = 0; s < 4; ++s) {
        if (!(sides & (1u << s))) continue;
        Border& b = borders[s];
        switch (word.prop) {
        case LookProp::BorderKind: b.style = static_cast<std::uint8_t>(word.value); break;
        case LookProp::BorderWidth: b.width = Small(std::clamp(parameter, 0, 255)); break;
        case LookProp::BorderColor: b.color = ColorIndex(parameter); break;
        default: break;
        }
    }
}

} // namespace

void OverlayChar(CharLook& dst, const CharLook& src, std::uint32_t mask) {
    if (mask & FieldFont) dst.font = src.font;
    if (mask & FieldSize) dst.size = src.size;
    if (mask & FieldColor) dst.color = src.color;
    if (mask & FieldBack) dst.back = src.back;
    if (mask & FieldHighlight) dst.highlight = src.highlight;
    if (mask & FieldPattern) dst.pattern = src.pattern;
    if (mask & FieldShading) dst.shading = src.shading;
    if (mask & FieldSpacing) dst.spacing = src.spacing;
    if (mask & FieldShift) dst.shift = src.shift;
    if (mask & FieldCaps) dst.caps = src.caps;
}

void OverlayPara(ParaLook& dst, const ParaLook& src, std::uint32_t mask) {
    if (mask & FieldAlign) dst.align = src.align;
    if (mask & FieldLeft) dst.left = src.left;
    if (mask & FieldRight) dst.right = src.right;
    if (mask & FieldFirst) dst.first = src.first;
    if (mask & FieldBefore) dst.before = src.before;
    if (mask & FieldAfter) dst.after = src.after;
    if (mask & FieldLine) {
        dst.line = src.line;
        dst.lineMultiple = src.lineMultiple;
    }
    if (mask & FieldPageBreak) dst.pageBreak = src.pageBreak;
    if (mask & FieldParaBack) dst.back = src.back;
    if (mask & FieldParaPattern) dst.pattern = src.pattern;
    if (mask & FieldParaShading) dst.shading = src.shading;
    if (mask & FieldBorders)
        for (int s = 0; s < 4; ++s) dst.borders[s] = src.borders[s];
}

const LookKeyword* FindLookKeyword(std::string_view name) { return FindWord(Index, Words, name); }

std::span<const LookKeyword> LookKeywordTable() { return Words; }

std::uint16_t ColorIndex(std::int32_t parameter) {
    return parameter >= 0 && static_cast<std::size_t>(parameter) < MaxColors ? static_cast<std::uint16_t>(parameter)
                                                                             : NoColor;
}

std::uint32_t ApplyLookWord(const LookKeyword& word, bool hasParameter, std::int32_t parameter, BorderCursor& cursor,
                            CharLook& chr, ParaLook& para, CellLook& cell) {
    const bool on = !hasParameter || parameter != 0;
    switch (word.prop) {
    case LookProp::FontSize:
        chr.size = hasParameter && parameter > 0 ? Small(std::min(parameter, 3276)) : DefaultSize;
        return FieldSize;
    case LookProp::Color: chr.color = ColorIndex(parameter); return FieldColor;
    case LookProp::Back: chr.back = ColorIndex(parameter); return FieldBack;
    case LookProp::Highlight: chr.highlight = parameter > 0 ? ColorIndex(parameter) : NoColor; return FieldHighlight;
    case LookProp::Pattern: chr.pattern = ColorIndex(parameter); return FieldPattern;
    case LookProp::Shading: chr.shading = Percent(parameter); return FieldShading;
    case LookProp::Expand: chr.spacing = Small(std::clamp(parameter, -4000, 4000) * 5); return FieldSpacing;
    case LookProp::ExpandTwips: chr.spacing = Small(std::clamp(parameter, -20000, 20000)); return FieldSpacing;
    case LookProp::Down:
    case LookProp::Up: {
        const std::int32_t amount = std::clamp(hasParameter ? parameter : 6, -3276, 3276);
        chr.shift = Small(word.prop == LookProp::Up ? amount : -amount);
        return FieldShift;
    }
    case LookProp::Caps: chr.caps = on; return FieldCaps;
    case LookProp::Align: para.align = static_cast<std::uint8_t>(word.value); return FieldAlign;
    case LookProp::LeftIndent: para.left = Twips(parameter); return FieldLeft;
    case LookProp::RightIndent: para.right = Twips(parameter); return FieldRight;
    case LookProp::FirstIndent: para.first = Twips(parameter); return FieldFirst;
    case LookProp::SpaceBefore: para.before = Twips(parameter); return FieldBefore;
    case LookProp::SpaceAfter: para.after = Twips(parameter); return FieldAfter;
    case LookProp::LineSpace: para.line = Twips(parameter); return FieldLine;
    case LookProp::LineMultiple: para.lineMultiple = on; return FieldLine;
    case LookProp::PageBreakBefore: para.pageBreak = on; return FieldPageBreak;
    case LookProp::ParaBack: para.back = ColorIndex(parameter); return FieldParaBack;
    case LookProp::ParaPattern: para.pattern = ColorIndex(parameter); return FieldParaPattern;
    case LookProp::ParaShading: para.shading = Percent(parameter); return FieldParaShading;
    case LookProp::ParaBorder:
        cursor.paraSides = static_cast<std::uint8_t>(word.value);
        cursor.cell = false;
        return 0;
    case LookProp::CellBorder:
        cursor.cellSides = static_cast<std::uint8_t>(word.value);
        cursor.cell = true;
        return 0;
    case LookProp::BorderKind:
    case LookProp::BorderWidth:
    case LookProp::BorderColor:
        if (cursor.cell) {
            SetBorders(cell.borders, cursor.cellSides, word, parameter);
            return 0;
        }
        SetBorders(para.borders, cursor.paraSides, word, parameter);
        return cursor.paraSides != 0 ? std::uint32_t{FieldBorders} : 0u;
    case LookProp::CellBack: cell.back = ColorIndex(parameter); return 0;
    case LookProp::CellPattern: cell.pattern = ColorIndex(parameter); return 0;
    case LookProp::CellShading: cell.shading = Percent(parameter); return 0;
    case LookProp::CharStyle:
    case LookProp::FontFamily:
    case LookProp::Red:
    case LookProp::Green:
    case LookProp::Blue: return 0;
    }
    return 0;
}

} // namespace qrvl::html5

// The look of characters, paragraphs and cells as a document states it,
// and the control words that change it: one constant table of plain
// records. Only read when the page carries the look (QRVL_FLAG_NO_STYLE
// unset); the words are none of the reader's own table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qrvl::html5 {

// A colour table index that names no colour: the automatic one.
inline constexpr std::uint16_t NoColor = 0xFFFF;
// The most colour table entries kept; larger indexes are automatic.
inline constexpr std::size_t MaxColors = 4096;
// The size of text no \fs has set, in half-points.
inline constexpr std::int16_t DefaultSize = 24;

struct CharLook {
    std::int32_t font = -1;          // \f; -1: the document's default font
    std::int32_t charStyle = -1;     // \cs; -1: none
    std::int16_t size = DefaultSize; // \fs, half-points
    std::uint16_t color = NoColor;   // \cf
    std::uint16_t back = NoColor;    // \cb, \chcbpat
    std::uint16_t highlight = NoColor;
    std::uint16_t pattern = NoColor; // \chcfpat
    std::int16_t shading = 0;        // \chshdng, hundredths of a percent
    std::int16_t spacing = 0;        // \expnd, \expndtw: twips between letters
    std::int16_t shift = 0;          // \up (positive), \dn (negative): half-points
    bool caps = false;
    bool operator==(const CharLook&) const = default;
};

enum BorderStyle : std::uint8_t { BorderNone, BorderSolid, BorderDouble, BorderDotted, BorderDashed };
enum BorderSide : std::uint8_t { SideTop, SideLeft, SideBottom, SideRight };

struct Border {
    std::uint8_t style = BorderNone;
    std::int16_t width = 0; // twips; 0: the thinnest
    std::uint16_t color = NoColor;
    bool operator==(const Border&) const = default;
};

enum Align : std::uint8_t { AlignLeft, AlignCenter, AlignRight, AlignJustify };

struct ParaLook {
    std::uint8_t align = AlignLeft;
    bool pageBreak = false;                      // \pagebb
    bool lineMultiple = false;                   // \slmult1: line is a multiple of 240
    std::int32_t left = 0, right = 0, first = 0; // twips
    std::int32_t before = 0, after = 0;          // twips
    std::int32_t line = 0;                       // \sl: 0 automatic; > 0 at least; < 0 exactly (twips)
    std::uint16_t back = NoColor, pattern = NoColor;
    std::int16_t shading = 0;
    Border borders[4];
    bool operator==(const ParaLook&) const = default;
};

struct CellLook {
    std::uint16_t back = NoColor, pattern = NoColor;
    std::int16_t shading = 0;
    Border borders[4];
    bool operator==(const CellLook&) const = default;
};

// Bits for the fields a word (or a style sheet entry) sets.
enum LookField : std::uint32_t {
    FieldFont = 1u << 0,
    FieldSize = 1u << 1,
    FieldColor = 1u << 2,
    FieldBack = 1u << 3,
    FieldHighlight = 1u << 4,
    FieldPattern = 1u << 5,
    FieldShading = 1u << 6,
    FieldSpacing = 1u << 7,
    FieldShift = 1u << 8,
    FieldCaps = 1u << 9,
    FieldAlign = 1u << 16,
    FieldLeft = 1u << 17,
    FieldRight = 1u << 18,
    FieldFirst = 1u << 19,
    FieldBefore = 1u << 20,
    FieldAfter = 1u << 21,
    FieldLine = 1u << 22,
    FieldPageBreak = 1u << 23,
    FieldParaBack = 1u << 24,
    FieldParaPattern = 1u << 25,
    FieldParaShading = 1u << 26,
    FieldBorders = 1u << 27,
};
inline constexpr std::uint32_t CharFields = 0xFFFFu;

// Copies the fields of src that mask names into dst.
void OverlayChar(CharLook& dst, const CharLook& src, std::uint32_t mask);
void OverlayPara(ParaLook& dst, const ParaLook& src, std::uint32_t mask);

enum class LookProp : std::uint8_t {
    FontSize,
    Color,
    Back, // \cb, \chcbpat
    Highlight,
    Pattern, // \chcfpat
    Shading, // \chshdng
    Expand,  // \expnd: quarter-points
    ExpandTwips,
    Down,
    Up,
    Caps,
    Align,       // value: Align
    LeftIndent,  // \li, \lin
    RightIndent, // \ri, \rin
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    LineSpace,
    LineMultiple,
    PageBreakBefore,
    ParaBack,    // \cbpat
    ParaPattern, // \cfpat
    ParaShading, // \shading
    ParaBorder,  // value: side bits (15: \box) the next border words describe
    CellBorder,  // value: side bits
    BorderKind,  // value: BorderStyle
    BorderWidth, // \brdrw
    BorderColor, // \brdrcf
    CellBack,    // \clcbpat
    CellPattern, // \clcfpat
    CellShading, // \clshdng
    CharStyle,   // \cs
    FontFamily,  // value: GenericFamily (font table)
    Red,         // colour table
    Green,
    Blue,
};

// The generic family a font table entry names, for a CSS fallback.
enum GenericFamily : std::uint8_t { FamilyNone, FamilySerif, FamilySans, FamilyMono, FamilyCursive, FamilyFantasy };

struct LookKeyword {
    std::string_view name;
    LookProp prop;
    std::int32_t value;
};

// The row for a look word, or nullptr.
const LookKeyword* FindLookKeyword(std::string_view name);
std::span<const LookKeyword> LookKeywordTable();

// Which borders the border words describe now.
struct BorderCursor {
    std::uint8_t paraSides = 0; // bits by BorderSide
    std::uint8_t cellSides = 0;
    bool cell = false; // the last side word was a cell's
};

// Applies a character, paragraph or cell word; returns the LookField bits
// it set (0 for the words handled elsewhere: \cs, families, colour parts).
std::uint32_t ApplyLookWord(const LookKeyword& word, bool hasParameter, std::int32_t parameter, BorderCursor& cursor,
                            CharLook& chr, ParaLook& para, CellLook& cell);

// A colour table index from a parameter: NoColor when out of range.
std::uint16_t ColorIndex(std::int32_t parameter);

} // namespace qrvl::html5

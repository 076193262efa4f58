// CSS declarations for the look: colours, fonts and lengths as CSS values,
// and the declarations by which one look differs from another. Every value
// that comes from the document is filtered here, so that nothing it holds
// can end a string, a declaration, a rule, a style attribute or the style
// element.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html5/look.h"

namespace qrvl::html5 {

// A colour table entry that gives no colour (the automatic one).
inline constexpr std::uint32_t AutoColor = 0xFFFFFFFFu;

struct FontFace {
    std::int32_t number = 0;
    std::string family; // the CSS value ("Arial",sans-serif); empty: none
};

// The font and colour tables as the look needs them.
struct LookTables {
    std::vector<std::uint32_t> colors; // 0xRRGGBB or AutoColor, by index
    std::vector<FontFace> fonts;       // sorted by number once the header is read
    std::int32_t defaultFont = 0;      // \deff
};

// The CSS value for a font: its name (bytes in codePage) filtered to the
// characters a font name needs, unquoted when it is plain words, else in
// single quotes (which a style attribute holds as they are); then the
// generic family; "" when neither.
std::string FontFamilyValue(std::string_view name, int codePage, GenericFamily family);

// Sorts the font table by number, keeping the last of numbers given twice.
void SortFaces(std::vector<FontFace>& fonts);
const FontFace* FindFace(const LookTables& tables, std::int32_t number);

// The colour an index names, or AutoColor.
std::uint32_t ColorOf(const LookTables& tables, std::uint16_t index);
// A colour pattern at a shading (hundredths of a percent) over a background.
std::uint32_t Shade(std::uint32_t pattern, std::uint32_t back, std::int32_t shading);

// "#rrggbb".
void AppendColor(std::string& out, std::uint32_t rgb);
// A length in twips as points: "18pt", "-0.5pt", "0".
void AppendPoints(std::string& out, std::int64_t twips);

// Declarations, each after a ';' unless out is empty or ends a selector's
// '{'. Character declarations where want differs from base (and those in
// force, always); inheritedOnly leaves out background and vertical shift,
// which do not pass from a paragraph to its text.
void AppendCharDecls(std::string& out, const CharLook& want, const CharLook& base, const LookTables& tables,
                     bool inheritedOnly, std::uint32_t force = 0);
void AppendParaDecls(std::string& out, const ParaLook& want, const ParaLook& base, const LookTables& tables);
void AppendCellDecls(std::string& out, const CellLook& cell, const LookTables& tables);

} // namespace qrvl::html5

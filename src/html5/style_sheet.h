// The style sheet as the look needs it: each paragraph and character
// style's own look, the look it has with the styles it is based on, and
// the style element's rules (one class per style).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html5/css.h"
#include "html5/look.h"

namespace qrvl::html5 {

// Styles based on styles deeper than this end the chain.
inline constexpr int MaxStyleChain = 16;

struct LookStyle {
    std::int32_t number = 0;
    bool character = false; // \cs; else a paragraph style (\s)
    std::int32_t basedOn = -1;
    CharLook chr; // its own words
    ParaLook para;
    std::uint32_t set = 0;   // LookField bits its own words set
    std::uint16_t spans = 0; // bit per SpanKind its words turn on
    // With the styles it is based on (ResolveStyles).
    CharLook fullChr;
    ParaLook fullPara;
    std::uint32_t fullSet = 0;
    std::uint16_t fullSpans = 0;
    bool rule = false; // its class is in the style element
};

struct StyleSheet {
    std::vector<LookStyle> styles; // paragraph styles, then character styles, by number
    bool resolved = true;
};

void AddStyle(StyleSheet& sheet, const LookStyle& style);
// Sorts the styles (the last of a number given twice is kept) and follows
// each one's \sbasedon chain.
void ResolveStyles(StyleSheet& sheet);
const LookStyle* FindStyle(const StyleSheet& sheet, bool character, std::int32_t number);

// "s2", "cs15": valid CSS class names for any number.
void AppendClassName(std::string& out, const LookStyle& style);

// "f3": the class of a font of the font table.
void AppendFontClassName(std::string& out, std::int32_t font);

// The style element's rules for a page whose body text looks like baseChr
// and bodyPara: the body, the paragraphs, one class per style that differs
// from them (marked rule), one class per font.
std::string StyleRules(StyleSheet& sheet, const LookTables& tables, const CharLook& bodyChr, const ParaLook& bodyPara);

} // namespace qrvl::html5

// The look's CSS for the HTML writer: the style element's rules, and the
// class and style attributes of a paragraph, a styled span and a cell,
// made from the look records of the events. Paragraphs and spans come in
// runs of the same look, so the last one's attributes are kept and reused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "html5/events.h"

namespace qrvl::html5 {

struct LookCss {
    const DocumentLook* doc = nullptr; // null: the page carries no look
    std::string rules;                 // the style element's
    std::string cellStyle;             // the last cell's style attribute
    // What the block and span attributes were last made for.
    std::string blockClass, blockStyle, spanClass, spanStyle;
    bool blockCached = false, spanCached = false;
    BlockLook block;
    SpanLook span;
};

// Starts a page: the style element's rules, unless every look is inline.
void LookCssStart(LookCss& css, const DocumentLook* doc);

// The class and style attributes of a paragraph or heading, a styled span,
// a cell: each view is valid until the next call for the same kind.
void BlockAttributes(LookCss& css, const BlockLook& look, std::string_view& cls, std::string_view& style);
void SpanAttributes(LookCss& css, const SpanLook& look, std::string_view& cls, std::string_view& style);
std::string_view CellStyle(LookCss& css, const CellLook& look);

// A table's column widths: a <col> per width, in a colgroup.
void AppendColumns(std::string& out, std::span<const std::int32_t> widths);

} // namespace qrvl::html5

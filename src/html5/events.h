// The document as events: the reader turns RTF tokens into these calls and
// knows nothing of HTML; each writer (HTML, plain text) renders them.
//
// Blocks and spans always nest properly: every enter has its leave, spans
// only inside a block that holds text, and a leave closes the innermost open
// one. Text comes as runs of UTF-8 that hold no character a page may not
// carry, so a writer only escapes.
#pragma once

#include <cstddef>
#include <string_view>

namespace qrvl::html5 {

enum class BlockKind : unsigned char {
    Paragraph, // text; BlockInfo::rtl and lang apply
    Note,      // one footnote or endnote; a writer moves it to the end
    Header,    // a page header (kept on request)
    Footer,    // a page footer (kept on request)
    Table,     // rows of cells
    Row,       // one row of a table
    Cell,      // one cell of a row; holds paragraphs
};

enum class SpanKind : unsigned char {
    Bold,
    Italic,
    Underline,
    Strike,
    Superscript,
    Subscript,
    SmallCaps,
};
inline constexpr int SpanKindCount = 7;

struct BlockInfo {
    bool rtl = false;           // right-to-left paragraph
    const char* lang = nullptr; // BCP 47 tag when it differs from the page's
};

// What the document says about itself (\info), and its language.
struct DocumentInfo {
    std::string_view title, author, subject, keywords;
    const char* lang = nullptr; // BCP 47 tag of the document's language
};

// The callbacks, md4c style: one user pointer, plain function pointers. A
// note's blocks arrive where the note stands in the text, nested in the
// paragraph that refers to it; a writer keeps them for the end of the page.
struct Events {
    void* user = nullptr;
    void (*enterDocument)(void* user, const DocumentInfo& info) = nullptr;
    void (*leaveDocument)(void* user) = nullptr;
    void (*enterBlock)(void* user, BlockKind kind, const BlockInfo& info) = nullptr;
    void (*leaveBlock)(void* user, BlockKind kind) = nullptr;
    void (*enterSpan)(void* user, SpanKind kind) = nullptr;
    void (*leaveSpan)(void* user, SpanKind kind) = nullptr;
    void (*text)(void* user, const char* utf8, std::size_t size) = nullptr;
    void (*lineBreak)(void* user) = nullptr;
};

} // namespace qrvl::html5

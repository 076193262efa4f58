// The document as events: the reader turns RTF tokens into these calls and
// knows nothing of HTML or CSS; each writer (HTML, plain text) renders them.
// The look (fonts, colours, spacing, borders) comes as plain records, only
// when the page carries it; a writer shows what it can of it:
//   DocumentLook  the font and colour tables, the style sheet, the body's look
//   BlockLook     a paragraph's or heading's style, its ParaLook (alignment,
//                 indents, spacing, shading, borders) and its text's CharLook
//   SpanLook      text whose CharLook (font, size, colours, shift, spacing)
//                 differs from its paragraph's, with the paragraph's
//   CellLook      a table cell's shading and borders
//   columns       a table's grid: its columns' widths in twips
//
// Blocks and spans always nest properly: every enter has its leave, spans
// only inside a block that holds text, and a leave closes the innermost open
// one. Text comes as runs of UTF-8 that hold no character a page may not
// carry, so a writer only escapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "html5/look.h"
#include "html5/picture_type.h"
#include "html5/style_sheet.h"

namespace qrvl::html5 {

enum class BlockKind : unsigned char {
    Paragraph, // text; BlockInfo::rtl and lang apply
    Note,      // one footnote or endnote; a writer moves it to the end
    Header,    // a page header (kept on request)
    Footer,    // a page footer (kept on request)
    Table,     // rows of cells
    Row,       // one row of a table
    Cell,      // one cell of a row; holds paragraphs; BlockInfo::colspan, rowspan
    Heading,   // a paragraph that is a heading; BlockInfo::level 1-6
    List,      // a list; BlockInfo::ordered, numberType, start, noMarker
    ListItem,  // one item of a list; holds paragraphs and lists; BlockInfo::value
    TableHead, // the header rows at the start of a table
    TableBody, // the other rows of a table that has header rows
};

struct BlockLook {
    std::int32_t style = 0; // \s: the paragraph style it has (none of that number: the body's)
    bool listItem = false;  // a paragraph of a list item: its list draws its indents
    ParaLook para;          // its own look, its style's included
    CharLook text;          // the look of its text outside styled spans
    bool operator==(const BlockLook&) const = default;
};

// Text whose look differs from its paragraph's.
struct SpanLook {
    CharLook text;      // the text's look (its character style in text.charStyle)
    CharLook paragraph; // the look its paragraph gives its text
    bool operator==(const SpanLook&) const = default;
};

// The document's look, for the whole conversion. The tables and styles are
// the reader's and grow while it reads; a writer marks in the style sheet
// which styles it gives a class (LookStyle::rule).
struct DocumentLook {
    const LookTables* tables = nullptr;
    StyleSheet* sheet = nullptr;
    CharLook bodyText;       // the look of the body's text
    ParaLook bodyPara;       // the look of the body's paragraphs
    bool inlineOnly = false; // no style element: every look is stated where it applies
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
    std::string_view id;        // an id for the element (a bookmark starts here)
    int level = 0;              // Heading: 1-6
    // List: an <ol> when ordered, with the marker kind '1', 'a', 'A', 'i',
    // 'I' and the first number; noMarker: the items carry their labels as
    // text, the list draws none.
    bool ordered = false;
    bool noMarker = false;
    char numberType = '1';
    std::int32_t start = 1;
    // ListItem: the item's number when it is not the one after the last.
    bool hasValue = false;
    std::int32_t value = 0;
    // Cell: the grid columns and rows it covers.
    std::uint32_t colspan = 1, rowspan = 1;
    std::uint32_t cellIndex = 0; // the reader's number for the cell (tables held until they end)
    // The look, when the page carries it (else null and empty).
    const BlockLook* look = nullptr;       // Paragraph, Heading
    const CellLook* cell = nullptr;        // Cell
    std::span<const std::int32_t> columns; // Table: its grid's column widths, twips
};

// A link: a safe address (already checked and encoded) and its tooltip.
struct LinkInfo {
    std::string_view href;
    std::string_view title;
};

// A footnote or endnote: its number in the document's own format, and the
// number that makes its ids ("fn.3", "fnref.3"; "en.", "enref." for endnotes).
struct NoteInfo {
    bool endnote = false;
    std::string_view label;
    std::uint64_t serial = 0;
};

// A time of \info (\creatim, \revtim) as the document states it, in its
// author's local time; year 0: none given.
struct InfoTime {
    std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const InfoTime&) const = default;
};

// What the document says about itself (\info), and its language.
struct DocumentInfo {
    std::string_view title, author, subject, keywords;
    InfoTime created, revised;
    const char* lang = nullptr;         // BCP 47 tag of the document's language
    const DocumentLook* look = nullptr; // null: the page carries no look
};

// A picture: its format as the document says, the size it is shown at, its
// description, and for a device-dependent bitmap the fields its bits need.
struct PictureInfo {
    PictureFormat format = PictureFormat::None;
    std::uint32_t width = 0, height = 0; // CSS pixels; 0: not known
    std::string_view alt;                // the description; empty: none
    DdbFields ddb;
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
    // Inside a paragraph, around text; never nested, spans nest inside.
    void (*enterLink)(void* user, const LinkInfo& link) = nullptr;
    void (*leaveLink)(void* user) = nullptr;
    // An empty element with an id, inside a paragraph (a bookmark).
    void (*anchor)(void* user, std::string_view id) = nullptr;
    // A note's mark in the text, and the mark inside the note that links back.
    void (*noteRef)(void* user, const NoteInfo& note) = nullptr;
    void (*noteBackRef)(void* user, const NoteInfo& note) = nullptr;
    // Just before a note's Note block ends: what the note turned out to be.
    void (*noteEnd)(void* user, const NoteInfo& note) = nullptr;
    // A picture inside a paragraph, like text: its bytes come in pieces
    // between enterPicture and leavePicture. A writer without enterPicture
    // gets no picture events.
    void (*enterPicture)(void* user, const PictureInfo& picture) = nullptr;
    void (*pictureData)(void* user, const unsigned char* bytes, std::size_t size) = nullptr;
    void (*leavePicture)(void* user) = nullptr;
    // Text whose look differs from its paragraph's. Only when the page
    // carries the look; outside the other spans, inside a link.
    void (*enterStyled)(void* user, const SpanLook& look) = nullptr;
    void (*leaveStyled)(void* user) = nullptr;
};

} // namespace qrvl::html5

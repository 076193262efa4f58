// The inline side of the Markdown writer: one block context (the main text,
// a note, a header, a table cell) with its line place, its open paragraph
// and its emphasis. Bold, italic and strikethrough are written as **, * and
// ~~ where CommonMark's flanking rules let them open and close as written;
// where they would not (inside a word, before a letter after punctuation,
// right after another closer) the span is written as an HTML tag instead,
// rewritten in place when only the character after its closer decides.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "html5/events.h"
#include "html5/markdown_text.h"

namespace qrvl::html5 {

inline constexpr std::size_t NoPosition = static_cast<std::size_t>(-1);

struct MarkdownSpan {
    SpanKind kind = SpanKind::Bold;
    std::size_t open = 0;  // where its opener starts in the context's output
    std::size_t close = 0; // where its closer starts, once written
    bool drawn = false;    // written at all (underline and small capitals are not)
    bool html = false;     // written as an HTML tag
    bool fresh = true;     // nothing inside it yet
    LinePlace placeBefore = LinePlace::Inside;
};

struct MarkdownList {
    bool numbered = false; // a Markdown ordered list ("1." or "1)")
    bool labels = false;   // the items' labels written as text
    char delimiter = '-';  // '.', ')' for numbered lists; '-', '*' for bullets
    char numberType = '1'; // the labels' format
    std::int64_t next = 1; // the next item's number
    int parentIndent = 0;  // the indent of the lines around the list
    int items = 0;         // items begun so far
};

struct MarkdownContext {
    std::string* out = nullptr;
    int indent = 0; // spaces before each line (list items)
    LinePlace place = LinePlace::Start;
    bool needBlank = false;             // a blank line before the next block
    bool afterMarker = false;           // a list marker ends the line: the next block goes on it
    std::string label;                  // an item's label, written before its first block
    bool inBlock = false;               // a paragraph or heading is open
    bool begun = false;                 // and its first line is written
    int headingLevel = 0;               // the open heading's level, 0 for a paragraph
    bool inlineBreaks = false;          // line breaks as <br> (a table cell)
    int pendingBreaks = 0;              // hard breaks not written yet (none at a paragraph's end)
    bool trimLeading = false;           // white space before the first text dropped (a note, after its mark)
    bool cell = false;                  // a table cell
    bool simple = true;                 // a cell of paragraphs only (fits a pipe table)
    std::vector<MarkdownSpan> spans;    // the open spans, outermost first
    std::vector<MarkdownSpan> closing;  // closers just written whose flanking waits on the next character
    std::size_t closerEnd = NoPosition; // the end of the last Markdown closer written
    std::size_t textEnd = NoPosition;   // the end of the last text written
    std::vector<MarkdownList> lists;    // the open lists, outermost first
    char lastList = 0;                  // the delimiter of a list that just ended here
    int lastListIndent = 0;
};

// The line's indent.
void AppendIndent(MarkdownContext& c);

// Readies the context for a block: the blank line or nothing before it, the
// indent, or nothing after a list marker (where the item's label goes).
void SeparateBlock(MarkdownContext& c);

// Before anything is written inside a paragraph or heading: its first line,
// the hard breaks held, the flanking of closers just written. next is the
// first character about to be written.
void BeforeContent(MarkdownContext& c, unsigned char next);

// BeforeContent, and the spans open are no longer empty.
void BeginContent(MarkdownContext& c, unsigned char next);

// The end of the open paragraph or heading: the line ends.
void EndTextBlock(MarkdownContext& c);

void OpenSpan(MarkdownContext& c, SpanKind kind);
void CloseSpan(MarkdownContext& c, SpanKind kind);

// Text of the document, escaped.
void WriteText(MarkdownContext& c, std::string_view text);

// A hard line break: a backslash before the line end, held until text
// follows (at a paragraph's end it would show as a backslash); <br> in a
// heading or cell.
void WriteLineBreak(MarkdownContext& c);

// Markup of the writer's own, written as it is (first: its first byte).
void WriteMarkup(MarkdownContext& c, std::string_view markup);

// Whether output positions of the context may move (spans whose markup may
// still be rewritten).
inline bool HoldsPositions(const MarkdownContext& c) { return !c.spans.empty() || !c.closing.empty(); }

} // namespace qrvl::html5

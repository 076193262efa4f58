#include "html5/markdown_inline.h"

#include <algorithm>

namespace qrvl::html5 {
namespace {

// Markdown's delimiter and the HTML tags of each span kind; an empty
// delimiter: always the tags; empty tags: not drawn.
struct SpanMarkup {
    std::string_view delimiter, open, close;
};
constexpr SpanMarkup SpanMarkups[SpanKindCount] = {
    {"**", "<strong>", "</strong>"}, // Bold
    {"*", "<em>", "</em>"},          // Italic
    {"", "", ""},                    // Underline: Markdown has none
    {"~~", "<del>", "</del>"},       // Strike
    {"", "<sup>", "</sup>"},         // Superscript
    {"", "<sub>", "</sub>"},         // Subscript
    {"", "", ""},                    // SmallCaps: a look only
};

const SpanMarkup& MarkupOf(SpanKind kind) { return SpanMarkups[static_cast<int>(kind)]; }

// The length of the Unicode white space character at p (space, tab,
// no-break space, the other spaces of category Zs), or 0.
std::size_t WhitespaceAt(const unsigned char* p, std::size_t n) {
    if (n == 0) return 0;
    if (p[0] == ' ' || p[0] == '\t') return 1;
    if (n >= 2 && p[0] == 0xC2 && p[1] == 0xA0) return 2;
    if (n < 3) return 0;
    if (p[0] == 0xE2 && p[1] == 0x80 && (p[2] <= 0x8A || p[2] == 0xAF)) return 3;
    if ((p[0] == 0xE2 && p[1] == 0x81 && p[2] == 0x9F) || (p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) ||
        (p[0] == 0xE1 && p[1] == 0x9A && p[2] == 0x80))
        return 3;
    return 0;
}

// The length of the white space at the start of text.
std::size_t LeadingWhitespace(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (std::size_t n = WhitespaceAt(p + at, text.size() - at)) at += n;
    return at;
}

// Where the white space at the end of out starts (not before from).
std::size_t TrailingWhitespace(const std::string& out, std::size_t from) {
    const auto* p = reinterpret_cast<const unsigned char*>(out.data());
    std::size_t end = out.size();
    for (;;) {
        if (end > from && (p[end - 1] == ' ' || p[end - 1] == '\t')) {
            --end;
        } else if (end >= from + 2 && WhitespaceAt(p + end - 2, 2) == 2) {
            end -= 2;
        } else if (end >= from + 3 && WhitespaceAt(p + end - 3, 3) == 3) {
            end -= 3;
        } else {
            return end;
        }
    }
}

bool IsAsciiSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A delimiter may open as written after white space, a line's start or
// ASCII punctuation (so it is left-flanking whatever follows, and stays so
// if a neighbour is rewritten as a tag), never right after a closer.
bool MayOpen(const MarkdownContext& c) {
    const std::string& out = *c.out;
    if (out.size() == c.closerEnd) return false;
    if (out.empty()) return true;
    const auto prev = static_cast<unsigned char>(out.back());
    return IsAsciiSpace(prev) || IsAsciiPunctuation(prev);
}

struct Edit {
    std::size_t at, length;
    std::string_view with;
};

// The closers just written, and their openers, become tags.
void RewriteClosingAsTags(MarkdownContext& c) {
    std::vector<Edit> edits;
    for (const MarkdownSpan& s : c.closing) {
        const SpanMarkup& m = MarkupOf(s.kind);
        edits.push_back({s.open, m.delimiter.size(), m.open});
        edits.push_back({s.close, m.delimiter.size(), m.close});
    }
    // From the last position back, so each edit leaves the earlier ones where they are.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    for (const Edit& e : edits) c.out->replace(e.at, e.length, e.with);
}

// The closers just written close as written when the run after content
// (never white space: it was moved out) meets white space, punctuation or
// the line's end; else they become tags.
void ResolveClosing(MarkdownContext& c, unsigned char next) {
    if (c.closing.empty()) return;
    const std::size_t first = c.closing.front().close;
    const unsigned char prev =
        first > 0 ? static_cast<unsigned char>((*c.out)[first - 1]) : static_cast<unsigned char>(' ');
    const bool rightFlanking = !IsAsciiSpace(prev) && (IsAsciiSpace(next) || IsAsciiPunctuation(next));
    if (!rightFlanking) {
        RewriteClosingAsTags(c);
        c.closerEnd = NoPosition;
    }
    c.closing.clear();
}

// The first line of the open paragraph or heading.
void BeginText(MarkdownContext& c) {
    if (!c.inBlock) { // text outside any paragraph: a paragraph of its own
        c.inBlock = true;
        c.headingLevel = 0;
    }
    SeparateBlock(c);
    if (c.headingLevel > 0) {
        c.out->append(static_cast<std::size_t>(c.headingLevel), '#');
        *c.out += ' ';
        c.place = LinePlace::Inside;
    }
    c.begun = true;
    c.lastList = 0;
}

void MarkContent(MarkdownContext& c) {
    for (MarkdownSpan& s : c.spans) s.fresh = false;
}

// White space that begins a span's text goes before its opener (a
// delimiter followed by white space opens nothing).
void MoveBeforeFresh(MarkdownContext& c, std::string_view space) {
    auto first = c.spans.end();
    for (auto it = c.spans.begin(); it != c.spans.end(); ++it) {
        if (it->fresh && it->drawn) {
            first = it;
            break;
        }
    }
    if (first == c.spans.end()) {
        AppendMarkdownText(*c.out, space, c.place, c.headingLevel > 0);
        return;
    }
    std::string& out = *c.out;
    out.resize(first->open);
    LinePlace place = first->placeBefore;
    AppendMarkdownText(out, space, place, c.headingLevel > 0);
    // After the white space the openers are decided again: they may now open as written.
    for (auto it = first; it != c.spans.end(); ++it) {
        if (!it->drawn) continue;
        const SpanMarkup& m = MarkupOf(it->kind);
        it->open = out.size();
        it->placeBefore = LinePlace::Inside;
        it->html = m.delimiter.empty() || !MayOpen(c);
        out += it->html ? m.open : m.delimiter;
    }
    c.place = LinePlace::Inside;
}

} // namespace

void AppendIndent(MarkdownContext& c) { c.out->append(static_cast<std::size_t>(c.indent), ' '); }

void SeparateBlock(MarkdownContext& c) {
    if (c.begun) EndTextBlock(c);
    if (c.afterMarker) {
        c.afterMarker = false;
        if (!c.label.empty()) {
            AppendMarkdownText(*c.out, c.label, c.place);
            c.label.clear();
            if (!c.inBlock) { // only a paragraph goes on after the label
                *c.out += '\n';
                AppendIndent(c);
                c.place = LinePlace::Start;
            }
        }
        return;
    }
    if (c.needBlank) *c.out += '\n';
    c.needBlank = false;
    AppendIndent(c);
    c.place = LinePlace::Start;
}

void BeforeContent(MarkdownContext& c, unsigned char next) {
    if (!c.begun) BeginText(c);
    if (c.pendingBreaks > 0) {
        ResolveClosing(c, '\\');
        for (; c.pendingBreaks > 0; --c.pendingBreaks) {
            *c.out += "\\\n";
            AppendIndent(c);
        }
        c.place = LinePlace::Start;
    }
    ResolveClosing(c, next);
}

void EndTextBlock(MarkdownContext& c) {
    if (!c.begun) {
        if (c.headingLevel == 0) {
            c.inBlock = false;
            return;
        }
        BeginText(c); // an empty heading is still a heading
    }
    c.pendingBreaks = 0;
    ResolveClosing(c, '\n');
    *c.out += '\n';
    c.begun = c.inBlock = false;
    c.needBlank = true;
    c.place = LinePlace::Start;
    c.closerEnd = NoPosition;
    c.headingLevel = 0;
}

void OpenSpan(MarkdownContext& c, SpanKind kind) {
    MarkdownSpan s;
    s.kind = kind;
    const SpanMarkup& m = MarkupOf(kind);
    s.drawn = !m.open.empty();
    if (s.drawn) {
        BeforeContent(c, '<');
        s.open = c.out->size();
        s.placeBefore = c.place;
        s.html = m.delimiter.empty() || !MayOpen(c);
        *c.out += s.html ? m.open : m.delimiter;
        c.place = LinePlace::Inside;
    }
    c.spans.push_back(s);
}

void CloseSpan(MarkdownContext& c, SpanKind) {
    if (c.spans.empty()) return;
    MarkdownSpan s = c.spans.back();
    c.spans.pop_back();
    if (!s.drawn) return;
    const SpanMarkup& m = MarkupOf(s.kind);
    std::string& out = *c.out;
    if (s.fresh) { // nothing inside: the opener is taken back
        out.resize(s.open);
        c.place = s.placeBefore;
        return;
    }
    if (s.html) {
        ResolveClosing(c, '<');
        out += m.close;
        return;
    }
    const std::size_t space = TrailingWhitespace(out, s.open + m.delimiter.size());
    const std::string after = out.substr(space);
    out.resize(space);
    s.close = out.size();
    out += m.delimiter;
    c.closing.push_back(s);
    c.closerEnd = out.size();
    if (!after.empty()) {
        ResolveClosing(c, ' ');
        out += after;
    }
}

void WriteText(MarkdownContext& c, std::string_view text) {
    if (c.trimLeading) {
        text.remove_prefix(LeadingWhitespace(text));
        if (text.empty()) return;
        c.trimLeading = false;
    }
    if (!c.spans.empty() && c.spans.back().fresh) {
        const std::size_t space = LeadingWhitespace(text);
        if (space > 0) {
            MoveBeforeFresh(c, text.substr(0, space));
            text.remove_prefix(space);
        }
    }
    if (text.empty()) return;
    BeforeContent(c, static_cast<unsigned char>(text.front()));
    MarkContent(c);
    AppendMarkdownText(*c.out, text, c.place, c.headingLevel > 0);
    c.textEnd = c.out->size();
}

void WriteLineBreak(MarkdownContext& c) {
    if (!c.begun) return; // a break before any text shows nothing
    if (c.inlineBreaks || c.headingLevel > 0) {
        WriteMarkup(c, "<br>");
        return;
    }
    ++c.pendingBreaks;
}

void BeginContent(MarkdownContext& c, unsigned char next) {
    BeforeContent(c, next);
    MarkContent(c);
    c.place = LinePlace::Inside;
}

void WriteMarkup(MarkdownContext& c, std::string_view markup) {
    if (markup.empty()) return;
    BeginContent(c, static_cast<unsigned char>(markup.front()));
    // A "!" of the text before a "[" of ours would make an image of a link.
    std::string& out = *c.out;
    if (markup.front() == '[' && c.textEnd == out.size() && !out.empty() && out.back() == '!')
        out.insert(out.size() - 1, 1, '\\');
    out += markup;
}

} // namespace qrvl::html5

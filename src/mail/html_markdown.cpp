/*
 * Turns HTML tokens or plain text lines into document events for the Markdown writer, a piece of
 * input at a time. Lists, tables and headings are told as their tags come, while links and spans
 * are only remembered on a stack of open elements until Sync tells them for text or a picture, so
 * an empty one leaves no marks. Paragraphs are implicit: text opens one and the next block tag
 * closes it. The state lives in the MarkdownStream from one feed to the next, and the feed with
 * final set closes the document.
 */
#include "mail/html_markdown.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "html5/markdown_writer.h"
#include "mail/html_tokenizer.h"

namespace qrvl::mail {
namespace {

using html5::BlockInfo;
using html5::BlockKind;
using html5::SpanKind;

// What an element of the sanitised HTML is to the document's events.
enum class Role : unsigned char {
    Other,     // its content flows on
    TextBlock, // ends the text before and after it (p, div, ...)
    Heading,   // arg: the level
    Span,      // arg: the SpanKind
    Link,      // a with an href
    Image,     // img
    Break,     // br
    List,      // arg: 1 for ol
    Item,      // li
    Table,
    Row,
    Cell,
};

// What RoleOf finds for a tag name. A name not in the table, such as thead, tbody or span, gets
// Role::Other, so its content flows on and a tr inside a tbody still sees the table as its parent
// block.
struct TagRole {
    std::string_view name;
    Role role;
    unsigned char arg;
    bool isVoid;
};

constexpr auto S(SpanKind k) { return static_cast<unsigned char>(k); }

// Sorted by name for the binary search.
constexpr TagRole TagRoles[] = {
    {"a", Role::Link, 0, false},
    {"address", Role::TextBlock, 0, false},
    {"article", Role::TextBlock, 0, false},
    {"aside", Role::TextBlock, 0, false},
    {"b", Role::Span, S(SpanKind::Bold), false},
    {"blockquote", Role::TextBlock, 0, false},
    {"br", Role::Break, 0, true},
    {"caption", Role::TextBlock, 0, false},
    {"center", Role::TextBlock, 0, false},
    {"cite", Role::Span, S(SpanKind::Italic), false},
    {"col", Role::Other, 0, true},
    {"dd", Role::TextBlock, 0, false},
    {"del", Role::Span, S(SpanKind::Strike), false},
    {"dfn", Role::Span, S(SpanKind::Italic), false},
    {"div", Role::TextBlock, 0, false},
    {"dl", Role::TextBlock, 0, false},
    {"dt", Role::TextBlock, 0, false},
    {"em", Role::Span, S(SpanKind::Italic), false},
    {"figcaption", Role::TextBlock, 0, false},
    {"figure", Role::TextBlock, 0, false},
    {"footer", Role::TextBlock, 0, false},
    {"h1", Role::Heading, 1, false},
    {"h2", Role::Heading, 2, false},
    {"h3", Role::Heading, 3, false},
    {"h4", Role::Heading, 4, false},
    {"h5", Role::Heading, 5, false},
    {"h6", Role::Heading, 6, false},
    {"header", Role::TextBlock, 0, false},
    {"hr", Role::TextBlock, 0, true},
    {"i", Role::Span, S(SpanKind::Italic), false},
    {"img", Role::Image, 0, true},
    {"li", Role::Item, 0, false},
    {"main", Role::TextBlock, 0, false},
    {"nav", Role::TextBlock, 0, false},
    {"ol", Role::List, 1, false},
    {"p", Role::TextBlock, 0, false},
    {"pre", Role::TextBlock, 0, false},
    {"s", Role::Span, S(SpanKind::Strike), false},
    {"section", Role::TextBlock, 0, false},
    {"strike", Role::Span, S(SpanKind::Strike), false},
    {"strong", Role::Span, S(SpanKind::Bold), false},
    {"sub", Role::Span, S(SpanKind::Subscript), false},
    {"sup", Role::Span, S(SpanKind::Superscript), false},
    {"table", Role::Table, 0, false},
    {"td", Role::Cell, 0, false},
    {"th", Role::Cell, 0, false},
    {"tr", Role::Row, 0, false},
    {"ul", Role::List, 0, false},
    {"var", Role::Span, S(SpanKind::Italic), false},
    {"wbr", Role::Other, 0, true},
};

TagRole RoleOf(std::string_view name) {
    const auto* end = std::end(TagRoles);
    const auto* it = std::lower_bound(std::begin(TagRoles), end, name,
                                      [](const TagRole& r, std::string_view n) { return r.name < n; });
    if (it != end && it->name == name) return *it;
    return TagRole{name, Role::Other, 0, false};
}

std::string_view Attribute(const HtmlToken& token, std::string_view name) {
    for (const HtmlAttribute& a : token.attributes)
        if (a.name == name) return a.value;
    return {};
}

// A colspan or rowspan: 2 to 999 stand, anything else counts as 1. So "3" gives 3, while "", "x",
// "-2" and "1000" give 1; strtol yields 0 for what is not a number.
std::uint32_t Span(std::string_view value) {
    const long n = std::strtol(std::string(value).c_str(), nullptr, 10);
    return n > 1 && n < 1000 ? static_cast<std::uint32_t>(n) : 1;
}

// An open element. It records what was told to the writer, so that CloseEntry leaves a block only
// if one was entered: an li outside a list is on the stack but not emitted.
struct Entry {
    std::string name;
    Role role = Role::Other;
    bool emitted = false; // its block was told to the writer
    BlockKind kind = BlockKind::Paragraph;
    SpanKind span = SpanKind::Bold;
    std::string href;
};

// The state between tokens. While text is false, spans is empty and link is false: CloseText ends
// them before the paragraph, and Sync runs only once text is open. stack holds what the HTML has
// open, spans and link what the writer was told, and they may differ until the next Sync.
struct Adapter {
    html5::MarkdownWriter* writer = nullptr;
    html5::Events e{};
    std::vector<Entry> stack;
    std::vector<BlockKind> blocks; // structural blocks told, innermost last
    bool text = false;             // a paragraph or heading is open
    bool heading = false;
    std::vector<SpanKind> spans; // spans told, outermost first
    bool link = false;
    std::string linkHref;
    bool space = true; // the last character told is white space, or none yet
};

// Spans go first, innermost to outermost, since the link is outside them and events must nest. The
// elements stay on the stack, so Sync can open them again: a b around two paragraphs makes both
// bold.
void CloseSpansAndLink(Adapter& a) {
    while (!a.spans.empty()) {
        a.e.leaveSpan(a.e.user, a.spans.back());
        a.spans.pop_back();
    }
    if (a.link) a.e.leaveLink(a.e.user);
    a.link = false;
}

void CloseText(Adapter& a) {
    if (!a.text) return;
    CloseSpansAndLink(a);
    a.e.leaveBlock(a.e.user, a.heading ? BlockKind::Heading : BlockKind::Paragraph);
    a.text = a.heading = false;
}

void OpenText(Adapter& a) {
    if (a.text) return;
    a.e.enterBlock(a.e.user, BlockKind::Paragraph, BlockInfo{});
    a.text = true;
    a.space = true;
}

// The writer's link and spans made those of the elements open now.
void Sync(Adapter& a) {
    const Entry* link = nullptr;
    std::vector<SpanKind> wanted;
    for (const Entry& entry : a.stack) {
        // A later entry overrides an earlier one, so of nested links the innermost counts; an a
        // without an href is no link.
        if (entry.role == Role::Link && !entry.href.empty()) link = &entry;
        if (entry.role == Role::Span) wanted.push_back(entry.span);
    }
    if (a.link != (link != nullptr) || (link && a.linkHref != link->href)) {
        // Spans lie inside the link, so changing the link ends them all; the code below opens them
        // again from wanted.
        CloseSpansAndLink(a);
        if (link) {
            html5::LinkInfo info;
            info.href = link->href;
            a.e.enterLink(a.e.user, info);
            a.link = true;
            a.linkHref = link->href;
        }
    }
    // Only the spans past the common beginning change. With Bold, Italic told and Bold, Strike
    // wanted, same is 1: Italic is left, Strike entered, and Bold stays open.
    std::size_t same = 0;
    while (same < a.spans.size() && same < wanted.size() && a.spans[same] == wanted[same]) ++same;
    while (a.spans.size() > same) {
        a.e.leaveSpan(a.e.user, a.spans.back());
        a.spans.pop_back();
    }
    for (std::size_t i = same; i < wanted.size(); ++i) {
        a.e.enterSpan(a.e.user, wanted[i]);
        a.spans.push_back(wanted[i]);
    }
}

// Text, its white space collapsed as a browser shows it.
void Text(Adapter& a, std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    // The line breaks and indentation between block tags must not open an empty paragraph.
    if (!a.text && std::all_of(text.begin(), text.end(), isSpace)) return;
    OpenText(a);
    Sync(a);
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        if (isSpace(c)) {
            // space outlives the call, so a run of white space split over tokens or spans still
            // gives one space. In a new paragraph " a\n b " becomes "a b ", and a following " c"
            // adds only "c".
            if (!a.space) shown += ' ';
            a.space = true;
        } else {
            shown += c;
            a.space = false;
        }
    }
    if (!shown.empty()) a.e.text(a.e.user, shown.data(), shown.size());
}

void Enter(Adapter& a, Entry& entry, BlockKind kind, const BlockInfo& info) {
    a.e.enterBlock(a.e.user, kind, info);
    a.blocks.push_back(kind);
    entry.emitted = true;
    entry.kind = kind;
}

void StartTag(Adapter& a, const HtmlToken& token) {
    const TagRole role = RoleOf(token.name);
    Entry entry;
    entry.name = token.name;
    entry.role = role.role;
    BlockInfo info;
    switch (role.role) {
    case Role::Other: break;
    case Role::TextBlock: CloseText(a); break;
    case Role::Heading:
        CloseText(a);
        info.level = role.arg;
        // Told here and not through OpenText, which would make it a paragraph; with text set, the
        // heading's words go straight into it.
        a.e.enterBlock(a.e.user, BlockKind::Heading, info);
        a.text = a.heading = a.space = true;
        break;
    // No event yet: Sync tells it once there is text for it.
    case Role::Span: entry.span = static_cast<SpanKind>(role.arg); break;
    case Role::Link: entry.href = std::string(Attribute(token, "href")); break;
    case Role::Image:
        // The picture bypasses the events, so the paragraph and the spans around it must be open
        // before it is written.
        OpenText(a);
        Sync(a);
        html5::WriteMarkdownPicture(*a.writer, Attribute(token, "alt"), Attribute(token, "src"));
        a.space = false;
        break;
    case Role::Break:
        if (a.text) a.e.lineBreak(a.e.user);
        a.space = true;
        break;
    case Role::List: {
        CloseText(a);
        info.ordered = role.arg != 0;
        const std::string_view type = Attribute(token, "type");
        if (info.ordered && type.size() == 1 && std::string_view("1aAiI").find(type[0]) != std::string_view::npos)
            info.numberType = type[0];
        const std::string_view start = Attribute(token, "start");
        if (!start.empty())
            info.start = static_cast<std::int32_t>(std::strtol(std::string(start).c_str(), nullptr, 10));
        Enter(a, entry, BlockKind::List, info);
        break;
    }
    case Role::Item:
        CloseText(a);
        // An li with no list around it is not told as an item; its text becomes a paragraph.
        // Elements like div are not in blocks, so one between ul and li does not hide the list.
        if (!a.blocks.empty() && a.blocks.back() == BlockKind::List) Enter(a, entry, BlockKind::ListItem, info);
        break;
    case Role::Table:
        CloseText(a);
        Enter(a, entry, BlockKind::Table, info);
        break;
    case Role::Row:
        CloseText(a);
        if (!a.blocks.empty() && a.blocks.back() == BlockKind::Table) Enter(a, entry, BlockKind::Row, info);
        break;
    case Role::Cell:
        CloseText(a);
        info.colspan = Span(Attribute(token, "colspan"));
        info.rowspan = Span(Attribute(token, "rowspan"));
        if (!a.blocks.empty() && a.blocks.back() == BlockKind::Row) Enter(a, entry, BlockKind::Cell, info);
        break;
    }
    // Pushed even when no block was told, so that its end tag finds it and does not close an outer
    // element of the same name.
    if (!role.isVoid && !token.selfClosing) a.stack.push_back(std::move(entry));
}

void CloseEntry(Adapter& a, const Entry& entry) {
    if (entry.role == Role::TextBlock || entry.role == Role::Heading) CloseText(a);
    if (!entry.emitted) return;
    CloseText(a);
    a.e.leaveBlock(a.e.user, entry.kind);
    if (!a.blocks.empty()) a.blocks.pop_back();
}

// Closes the innermost element of that name and all opened inside it. With ul, li, b on the stack,
// an end tag for li stops at open = 2; b and li are closed and ul stays.
void EndTag(Adapter& a, const std::string& name) {
    std::size_t open = a.stack.size();
    while (open > 0 && a.stack[open - 1].name != name) --open;
    if (open == 0) return; // no such element open
    while (a.stack.size() >= open) {
        const Entry entry = std::move(a.stack.back());
        a.stack.pop_back();
        CloseEntry(a, entry);
    }
}

int AppendToString(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

// Closes the elements still open and the text.
void CloseAll(Adapter& a) {
    while (!a.stack.empty()) {
        const Entry entry = std::move(a.stack.back());
        a.stack.pop_back();
        CloseEntry(a, entry);
    }
    CloseText(a);
}

// One line of a text body: its controls dropped; an empty line ends the
// paragraph.
void TextLine(Adapter& a, std::string_view text, std::string& line) {
    line.clear();
    // The CR of a CRLF goes here too, so a line of only a CR counts as empty. Runs of spaces stay
    // as they are, unlike in Text.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') line += c;
    if (line.empty()) {
        CloseText(a);
        return;
    }
    // Lines of one paragraph are joined by line breaks: "a", "b", "", "c" give a paragraph with a
    // break between a and b, then a paragraph c.
    if (a.text)
        a.e.lineBreak(a.e.user);
    else
        OpenText(a);
    a.e.text(a.e.user, line.data(), line.size());
}

} // namespace

// Members point at each other (the writer at output, the adapter at the writer), so a stream must
// not be copied or moved; it lives on the heap behind MarkdownStreamPtr.
struct MarkdownStream {
    html5::Output output;
    html5::MarkdownWriter writer;
    Adapter adapter;
    HtmlTokenizer tokenizer;
    HtmlToken token;
    std::string line;
    bool started = false;
};

void MarkdownStreamDelete::operator()(MarkdownStream* s) const { delete s; }

MarkdownStreamPtr StartMarkdownStream() {
    MarkdownStreamPtr s(new MarkdownStream);
    s->output.write = AppendToString;
    s->writer.out = &s->output;
    s->adapter.writer = &s->writer;
    s->adapter.e = html5::MarkdownWriterEvents(s->writer);
    TokenizerStart(s->tokenizer, {});
    return s;
}

namespace {

// The writer's output goes to out for this call; the document begins on
// the first.
Adapter& Begin(MarkdownStream& s, std::string& out) {
    s.output.user = &out;
    Adapter& a = s.adapter;
    if (!s.started) a.e.enterDocument(a.e.user, html5::DocumentInfo{});
    s.started = true;
    return a;
}

void Finish(Adapter& a) {
    CloseAll(a);
    a.e.leaveDocument(a.e.user);
}

} // namespace

std::size_t FeedMarkdownHtml(MarkdownStream& s, std::string_view html, bool final, std::string& out) {
    Adapter& a = Begin(s, out);
    HtmlTokenizer& t = s.tokenizer;
    TokenizerFeed(t, html, final);
    HtmlToken& token = s.token;
    for (bool more = true; more;) {
        switch (NextHtmlToken(t, token)) {
        case HtmlTokenKind::Text:
            if (!token.rawText) Text(a, token.text);
            break;
        case HtmlTokenKind::StartTag: StartTag(a, token); break;
        case HtmlTokenKind::EndTag: EndTag(a, token.name); break;
        case HtmlTokenKind::Comment:
        case HtmlTokenKind::Doctype: break;
        case HtmlTokenKind::End:
        case HtmlTokenKind::More: more = false; break;
        }
    }
    // The bytes of a token not yet complete are left to the caller, who must put them in front of
    // the next piece.
    if (!final) return t.at;
    Finish(a);
    return html.size();
}

std::size_t FeedMarkdownText(MarkdownStream& s, std::string_view text, bool final, std::string& out) {
    Adapter& a = Begin(s, out);
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1)
        TextLine(a, text.substr(at, end - at), s.line);
    if (!final) return at;
    // A last line may lack its LF. Before the end it is not taken: of "ab\ncd" a call tells ab and
    // returns 3.
    if (at < text.size()) TextLine(a, text.substr(at), s.line);
    Finish(a);
    return text.size();
}

} // namespace qrvl::mail

/*
 * Turns a stream of document events into Markdown. MarkdownWriterEvents must run first: it sets up
 * the main context and the table of callbacks, which find the writer again through their user
 * pointer. Block events push and pop contexts, and text, spans, links and pictures go to the top
 * one, so the same code fills the page, a note, a header or a cell. Notes, headers and tables
 * collect in strings of their own and are placed later, while the page's bytes leave in pieces as
 * they grow.
 */
#include "html5/markdown_writer.h"

#include <cstdio>

#include "html5/escape.h"
#include "html5/numbering.h"

namespace qrvl::html5 {
namespace {

// The largest number a Markdown list marker holds (nine digits).
constexpr std::int64_t MaxMarkerNumber = 999999999;

MarkdownWriter& Self(void* user) { return *static_cast<MarkdownWriter*>(user); }
// There is a context to return once MarkdownWriterEvents has pushed the main one, as PopContext
// and LeaveCell refuse to remove the last.
MarkdownContext& Top(MarkdownWriter& w) { return w.contexts.back(); }

// The page's pending bytes go out unless a span's markup there may still be rewritten.
void MaybeFlush(MarkdownWriter& w) {
    MarkdownContext& main = w.contexts.front();
    // Only the main context is asked, since the others write to strings that are not flushed here.
    if (HoldsPositions(main) || w.out->pending.size() < OutputPieceSize) return;
    OutputFlush(*w.out);
    // The position counts from the start of bytes that have just gone out, so it no longer points
    // at the closer.
    main.closerEnd = NoPosition;
}

void AppendFrontMatterField(std::string& out, const char* name, std::string_view value) {
    if (value.empty()) return;
    out += name;
    out += ": ";
    AppendYamlString(out, value);
    out += '\n';
}

// Centuries are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool IsLeapYear(std::int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The time as ISO 8601 ("2024-02-29T09:05:00", local time as the document
// states it); "" when it is no time of the calendar (or none was given).
std::string IsoTime(const InfoTime& t) {
    static constexpr std::int32_t Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes Days below, and the year's range keeps the output at
    // four digits.
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1) return {};
    // February 29 passes in 2024, where the limit is 28 + 1, and fails in 2023.
    if (t.day > Days[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0)) return {};
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59) return {};
    char text[80]; // room for any int, as the compiler counts
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(t.year),
                  static_cast<int>(t.month), static_cast<int>(t.day), static_cast<int>(t.hour),
                  static_cast<int>(t.minute), static_cast<int>(t.second));
    return text;
}

void AppendFrontMatterTime(std::string& out, const char* name, const std::string& iso) {
    if (iso.empty()) return;
    out += name;
    out += ": ";
    out += iso; // a YAML timestamp as it is
    out += '\n';
}

void EnterDocument(void* user, const DocumentInfo& info) {
    MarkdownWriter& w = Self(user);
    if (!w.frontMatter) return;
    const std::string created = IsoTime(info.created), revised = IsoTime(info.revised);
    // The times are tested after IsoTime, so a document whose only entry is an impossible date
    // gets no empty front matter.
    if (info.title.empty() && info.author.empty() && info.subject.empty() && info.keywords.empty() && created.empty() &&
        revised.empty())
        return;
    std::string& out = w.out->pending;
    out += "---\n";
    AppendFrontMatterField(out, "title", info.title);
    AppendFrontMatterField(out, "author", info.author);
    AppendFrontMatterField(out, "subject", info.subject);
    AppendFrontMatterField(out, "keywords", info.keywords);
    AppendFrontMatterTime(out, "created", created);
    AppendFrontMatterTime(out, "modified", revised);
    out += "---\n";
    w.contexts.front().needBlank = true;
}

// The held note definitions, after a blank line.
void WriteNotes(MarkdownWriter& w) {
    if (!w.notes.empty()) {
        // The notes follow a finished line, so one more line end makes the blank line that sets
        // them apart.
        w.out->pending += '\n';
        w.out->pending += w.notes;
        w.notes.clear();
        w.notes.shrink_to_fit();
        w.contexts.front().needBlank = true;
    }
    w.notesDue = false;
}

void LeaveDocument(void* user) {
    MarkdownWriter& w = Self(user);
    MarkdownContext& main = w.contexts.front();
    // The order matters: the open paragraph must end before the aside and the notes are added
    // behind it. The flush has no size condition, so the remainder goes out however small it is.
    if (main.begun) EndTextBlock(main);
    WriteAside(w);
    WriteNotes(w);
    OutputFlush(*w.out);
}

NumberFormat FormatOfType(char type) {
    switch (type) {
    case 'a': return NumberFormat::LowerLetter;
    case 'A': return NumberFormat::UpperLetter;
    case 'i': return NumberFormat::LowerRoman;
    case 'I': return NumberFormat::UpperRoman;
    default: return NumberFormat::Decimal;
    }
}

// A context of its own for a note, header, footer or cell.
void PushContext(MarkdownWriter& w, std::string& out, bool blankFirst) {
    MarkdownContext c;
    // The string is borrowed and must stay in place until the context is popped.
    c.out = &out;
    c.needBlank = blankFirst;
    w.contexts.push_back(c);
}

void PopContext(MarkdownWriter& w) {
    // The main context stays, even if more blocks are left than were entered.
    if (w.contexts.size() <= 1) return;
    MarkdownContext& c = Top(w);
    if (c.begun) EndTextBlock(c);
    w.contexts.pop_back();
}

void EnterList(MarkdownContext& c, const BlockInfo& info) {
    if (c.begun) EndTextBlock(c);
    if (c.cell) c.simple = false;
    MarkdownList list;
    // Within an item, c.indent already stands past the item's marker, so a nested list lines up
    // under the item's text.
    list.parentIndent = c.indent;
    list.numberType = info.numberType;
    list.next = info.start;
    // A Markdown marker can show only plain decimal numbers from 0 to MaxMarkerNumber. Other
    // ordered lists become bullets with the number written out as text.
    list.numbered = info.ordered && info.numberType == '1' && info.start >= 0 && info.start <= MaxMarkerNumber;
    list.labels = info.ordered && !list.numbered;
    list.delimiter = list.numbered ? '.' : '-';
    // A list right after one with the same delimiter would join it.
    if (c.lastList == list.delimiter && c.lastListIndent == c.indent) list.delimiter = list.numbered ? ')' : '*';
    // In an item, a list that may interrupt a paragraph needs no blank line.
    if (!c.lists.empty() && !(list.numbered && list.next != 1)) c.needBlank = false;
    c.lists.push_back(list);
}

void EnterItem(MarkdownContext& c, const BlockInfo& info) {
    // An item outside a list opens one first, so that lists.back() exists below.
    if (c.lists.empty()) {
        BlockInfo bullets;
        EnterList(c, bullets);
    }
    if (c.begun) EndTextBlock(c);
    MarkdownList& list = c.lists.back();
    // Markers stand at the list's own indent, not at the deeper one the item before may have left.
    c.indent = list.parentIndent;
    if (list.items++ > 0) c.needBlank = false; // items follow each other line by line
    // After items 1 and 2 next is 3. If the item then asks for 5, the delimiter changes and "5)"
    // starts a new list, because a reader would have shown "5." as 3.
    if (info.hasValue && info.value != list.next) {
        list.next = info.value;
        if (list.numbered && (info.value < 0 || info.value > MaxMarkerNumber)) {
            list.numbered = false;
            list.labels = true;
            list.delimiter = '-';
        } else if (list.numbered) {
            // Markdown numbers the items of a list itself: a new list, with another delimiter.
            list.delimiter = list.delimiter == '.' ? ')' : '.';
            c.needBlank = true;
        }
    }
    // This must come before the marker is written and before c.indent moves past it, as it writes
    // the blank line and the indent the marker stands on.
    SeparateBlock(c);
    std::string marker;
    if (list.numbered) marker = std::to_string(list.next);
    marker += list.delimiter;
    marker += ' ';
    *c.out += marker;
    if (list.labels) {
        // The label waits in the context, because the item's first block may be a heading or a
        // list and decides how the line goes on. LeaveItem writes it if no block comes.
        c.label.clear();
        AppendNumber(c.label, list.next, FormatOfType(list.numberType));
        c.label += ". ";
    }
    // Later lines of the item must start under its text: "10. " moves the indent by four, "- " by
    // two.
    c.indent = list.parentIndent + static_cast<int>(marker.size());
    c.afterMarker = true;
    c.place = LinePlace::Start;
    // The item stands between any earlier list and what follows, so a list inside it cannot join
    // that one and may use the usual delimiter.
    c.lastList = 0;
    ++list.next;
}

void LeaveItem(MarkdownContext& c) {
    if (c.begun) EndTextBlock(c);
    if (c.afterMarker) { // an empty item
        // The place is still Start from EnterItem, so a label such as "12. " is written "12\. "
        // and is not read as a list inside the item.
        if (!c.label.empty()) AppendMarkdownText(*c.out, c.label, c.place);
        c.label.clear();
        *c.out += '\n';
        c.afterMarker = false;
        c.needBlank = true;
    }
    if (!c.lists.empty()) c.indent = c.lists.back().parentIndent;
}

void LeaveList(MarkdownContext& c) {
    if (c.lists.empty()) return;
    // Copied, as pop_back destroys the entry while its indent and delimiter are still needed.
    const MarkdownList list = c.lists.back();
    c.lists.pop_back();
    c.indent = list.parentIndent;
    c.needBlank = true;
    // EnterList compares these with the next list: two bullet lists in a row at one indent get '-'
    // and then '*', which keeps them separate.
    c.lastList = list.delimiter;
    c.lastListIndent = list.parentIndent;
}

void EnterCell(MarkdownWriter& w, const BlockInfo& info) {
    if (w.tables.empty()) return;
    MarkdownTable& table = *w.tables.back();
    // A cell that comes before any row opens the first row itself.
    if (table.rows.empty()) table.rows.emplace_back();
    MarkdownCell cell;
    cell.colspan = info.colspan;
    cell.rowspan = info.rowspan;
    table.rows.back().push_back(std::move(cell));
    table.cell.clear();
    // The context writes straight into the table's string. Tables are held by pointer, so that
    // string keeps its address when a nested table makes w.tables grow.
    PushContext(w, table.cell, false);
    Top(w).cell = true;
    Top(w).inlineBreaks = true;
}

void LeaveCell(MarkdownWriter& w) {
    if (w.tables.empty() || w.contexts.size() <= 1) return;
    MarkdownTable& table = *w.tables.back();
    MarkdownContext& c = Top(w);
    // Ending the paragraph still writes to table.cell, so it comes before the text is moved out,
    // and simple is read before the pop destroys c.
    if (c.begun) EndTextBlock(c);
    const bool simple = c.simple;
    w.contexts.pop_back();
    if (table.rows.empty() || table.rows.back().empty()) return;
    MarkdownCell& cell = table.rows.back().back();
    cell.simple = simple;
    cell.text = std::move(table.cell);
    // A string that was moved from has no promised content, so it is emptied before the next cell.
    table.cell.clear();
}

void LeaveTable(MarkdownWriter& w) {
    if (w.tables.empty()) return;
    const std::unique_ptr<MarkdownTable> table = std::move(w.tables.back());
    // The table leaves the stack first but stays alive in the local pointer. Its cells' contexts
    // are gone by now, so Top is the context around it, which for a nested table is the outer
    // table's cell.
    w.tables.pop_back();
    bool cells = false;
    for (const auto& row : table->rows) cells = cells || !row.empty();
    // A table whose rows are all empty writes nothing, not even the blank line before it.
    if (!cells) return;
    MarkdownContext& c = Top(w);
    SeparateBlock(c);
    AppendMarkdownTable(*c.out, *table, c.indent);
    c.needBlank = true;
    c.place = LinePlace::Start;
    c.lastList = 0;
}

void EnterBlock(void* user, BlockKind kind, const BlockInfo& info) {
    MarkdownWriter& w = Self(user);
    EnterPart(w, kind);
    switch (kind) {
    case BlockKind::Paragraph:
    case BlockKind::Heading: {
        MarkdownContext& c = Top(w);
        if (c.begun) EndTextBlock(c);
        c.inBlock = true;
        // Markdown has six heading levels, so 0 becomes 1 and 9 becomes 6. A paragraph gets 0.
        c.headingLevel = kind == BlockKind::Heading ? (info.level < 1 ? 1 : info.level > 6 ? 6 : info.level) : 0;
        // A pipe table's cell cannot hold a heading, so this one sends the whole table to the HTML
        // form.
        if (c.headingLevel > 0 && c.cell) c.simple = false;
        if (!info.id.empty()) {
            std::string anchor = "<a";
            AppendAttribute(anchor, "id", info.id);
            anchor += "></a>";
            // The block's state is set by now, so the anchor lands inside the paragraph or heading
            // and counts as its first content.
            WriteMarkup(c, anchor);
        }
        break;
    }
    case BlockKind::Note:
        PushContext(w, w.note, false);
        Top(w).trimLeading = true;
        break;
    case BlockKind::Header:
    // Headers and footers gather in w.aside, each with a blank line asked for before its first
    // block.
    case BlockKind::Footer: PushContext(w, w.aside, true); break;
    case BlockKind::List: EnterList(Top(w), info); break;
    case BlockKind::ListItem: EnterItem(Top(w), info); break;
    case BlockKind::Table: {
        MarkdownContext& c = Top(w);
        if (c.begun) EndTextBlock(c);
        if (c.cell) c.simple = false;
        w.tables.push_back(std::make_unique<MarkdownTable>());
        break;
    }
    case BlockKind::Row:
        if (!w.tables.empty()) w.tables.back()->rows.emplace_back();
        break;
    case BlockKind::Cell: EnterCell(w, info); break;
    // Head and body leave no trace in the output, as the pipe form takes the first row as the
    // header anyway.
    case BlockKind::TableHead:
    case BlockKind::TableBody: break;
    }
}

void LeaveBlock(void* user, BlockKind kind) {
    MarkdownWriter& w = Self(user);
    switch (kind) {
    case BlockKind::Paragraph:
    case BlockKind::Heading: EndTextBlock(Top(w)); break;
    case BlockKind::Note:
    case BlockKind::Header:
    case BlockKind::Footer: PopContext(w); break;
    case BlockKind::List: LeaveList(Top(w)); break;
    case BlockKind::ListItem: LeaveItem(Top(w)); break;
    case BlockKind::Table: LeaveTable(w); break;
    case BlockKind::Cell: LeaveCell(w); break;
    case BlockKind::Row:
    case BlockKind::TableHead:
    case BlockKind::TableBody: break;
    }
    // The notes come after the switch, when the block has ended and its context is popped, so they
    // cannot land in the middle of it.
    if (LeavePart(w, kind)) WriteNotes(w);
    MaybeFlush(w);
}

void EnterSpan(void* user, SpanKind kind) { OpenSpan(Top(Self(user)), kind); }
void LeaveSpan(void* user, SpanKind kind) { CloseSpan(Top(Self(user)), kind); }

void Text(void* user, const char* utf8, std::size_t size) {
    MarkdownWriter& w = Self(user);
    WriteText(Top(w), std::string_view(utf8, size));
    MaybeFlush(w);
}

void LineBreak(void* user) { WriteLineBreak(Top(Self(user))); }

void EnterLink(void* user, const LinkInfo& link) {
    MarkdownWriter& w = Self(user);
    // Markdown puts the address after the link's text, so both strings are copied here and kept
    // for LeaveLink. There is one place for them, which holds one open link at a time.
    w.linkHref.assign(link.href);
    w.linkTitle.assign(link.title);
    WriteMarkup(Top(w), "[");
}

void LeaveLink(void* user) {
    MarkdownWriter& w = Self(user);
    // Built as one string and written in one call, so that the address and title pass as the
    // writer's own markup and are not escaped again as text.
    std::string tail = "](";
    AppendMarkdownDestination(tail, w.linkHref);
    if (!w.linkTitle.empty()) {
        tail += ' ';
        AppendMarkdownTitle(tail, w.linkTitle);
    }
    tail += ')';
    WriteMarkup(Top(w), tail);
}

void Anchor(void* user, std::string_view id) {
    std::string anchor = "<a";
    AppendAttribute(anchor, "id", id);
    anchor += "></a>";
    WriteMarkup(Top(Self(user)), anchor);
}

// A note's label: its serial number, "e" before an endnote's.
std::string NoteLabel(const NoteInfo& note) {
    // The prefix keeps the two series apart: footnote 1 is "1" and endnote 1 is "e1", which would
    // otherwise share a definition.
    std::string label = note.endnote ? "e" : "";
    label += std::to_string(note.serial);
    return label;
}

void NoteRef(void* user, const NoteInfo& note) { WriteMarkup(Top(Self(user)), "[^" + NoteLabel(note) + "]"); }

void NoteBackRef(void*, const NoteInfo&) {} // the reader of the Markdown links back itself

// The note's definition: its blocks after "[^n]: ", the lines after the
// first indented so that they stay in it.
void NoteEnd(void* user, const NoteInfo& note) {
    MarkdownWriter& w = Self(user);
    MarkdownContext& c = Top(w);
    if (c.begun) EndTextBlock(c);
    std::string_view text = w.note;
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // Each definition ends with a line end, so a second one here leaves a blank line between two
    // notes.
    if (!w.notes.empty()) w.notes += '\n';
    w.notes += "[^" + NoteLabel(note) + "]: ";
    bool first = true;
    while (!text.empty() || first) {
        // The last line has no line end left, so find returns npos and the minimum takes the rest
        // of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (!first) {
            w.notes += '\n';
            // Four spaces keep a later line in the note. A note of "a", a blank line and "b" gives
            // "a", an empty line and "    b".
            if (end > 0) w.notes += "    ";
        }
        w.notes.append(text.substr(0, end));
        text.remove_prefix(end < text.size() ? end + 1 : end);
        first = false;
    }
    w.notes += '\n';
    w.note.clear();
    c.needBlank = false;
    NotesHeld(w, w.notes.size());
}

void EnterPicture(void* user, const PictureInfo& picture) {
    MarkdownWriter& w = Self(user);
    MarkdownContext& c = Top(w);
    // The picture code gets the output string itself, so the line's start, held breaks and span
    // flanking must be settled first, for the "!" that opens an image.
    BeginContent(c, '!');
    PictureEnter(w.pictures, picture, *c.out);
}

void PictureBytes(void* user, const unsigned char* bytes, std::size_t size) {
    MarkdownWriter& w = Self(user);
    PictureData(w.pictures, bytes, size, *Top(w).out);
    // Checked after each piece, so a large picture in the main text need not be held whole, unless
    // an open span keeps positions in use.
    MaybeFlush(w);
}

void LeavePicture(void* user) {
    MarkdownWriter& w = Self(user);
    PictureLeave(w.pictures, *Top(w).out);
    MaybeFlush(w);
}

} // namespace

void WriteMarkdownPicture(MarkdownWriter& writer, std::string_view alt, std::string_view src) {
    MarkdownContext& c = Top(writer);
    std::string image = "![";
    // The alternative text follows "![", so it is never at a line's start and a leading "-" needs
    // no backslash. The local place leaves the context's own unchanged.
    LinePlace place = LinePlace::Inside;
    AppendMarkdownText(image, alt, place);
    image += "](";
    AppendMarkdownDestination(image, src);
    image += ')';
    WriteMarkup(c, image);
}

Events MarkdownWriterEvents(MarkdownWriter& writer) {
    writer.pictures.markdown = true;
    // Contexts from an earlier run are dropped, so the main one is at the front, where the
    // flushing and the notes look for it.
    writer.contexts.clear();
    MarkdownContext main;
    // The address of the output's buffer is kept, and e.user below keeps the writer's, so both
    // must stay in place while events arrive.
    main.out = &writer.out->pending;
    writer.contexts.push_back(main);
    Events e;
    e.user = &writer;
    e.enterDocument = EnterDocument;
    e.leaveDocument = LeaveDocument;
    e.enterBlock = EnterBlock;
    e.leaveBlock = LeaveBlock;
    e.enterSpan = EnterSpan;
    e.leaveSpan = LeaveSpan;
    e.text = Text;
    e.lineBreak = LineBreak;
    e.enterLink = EnterLink;
    e.leaveLink = LeaveLink;
    e.anchor = Anchor;
    e.noteRef = NoteRef;
    e.noteBackRef = NoteBackRef;
    e.noteEnd = NoteEnd;
    e.enterPicture = EnterPicture;
    e.pictureData = PictureBytes;
    e.leavePicture = LeavePicture;
    e.enterStyled = [](void*, const SpanLook&) {}; // the look is not drawn
    e.leaveStyled = [](void*) {};
    return e;
}

} // namespace qrvl::html5

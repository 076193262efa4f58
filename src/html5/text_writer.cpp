#include "html5/text_writer.h"

#include "html5/numbering.h"

namespace qrvl::html5 {
namespace {

TextWriter& Self(void* user) { return *static_cast<TextWriter*>(user); }

void EnterDocument(void*, const DocumentInfo&) {}

// The held notes, after a blank line.
void WriteNotes(TextWriter& w) {
    if (!w.notes.empty()) {
        w.out->pending += '\n';
        w.out->pending += w.notes;
        w.notes.clear();
        w.notes.shrink_to_fit();
    }
    w.notesDue = false;
}

void LeaveDocument(void* user) {
    TextWriter& w = Self(user);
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

void EnterBlock(void* user, BlockKind kind, const BlockInfo& info) {
    TextWriter& w = Self(user);
    EnterPart(w, kind);
    std::string& out = Target(w);
    switch (kind) {
    case BlockKind::Paragraph:
    case BlockKind::Heading:
        if (w.cellDepth > 0 && w.cellHasText) out += ' ';
        if (!w.label.empty()) {
            if (w.cellDepth == 0) out.append(2 * (w.lists.size() - 1), ' ');
            out += w.label;
            w.label.clear();
        }
        break;
    case BlockKind::List: {
        TextWriter::ListLevel level;
        level.ordered = info.ordered;
        level.numberType = info.numberType;
        level.next = info.start;
        w.lists.push_back(level);
        break;
    }
    case BlockKind::ListItem: {
        if (w.lists.empty()) break;
        TextWriter::ListLevel& level = w.lists.back();
        if (info.hasValue) level.next = info.value;
        w.label.clear();
        if (level.ordered) {
            AppendNumber(w.label, level.next, FormatOfType(level.numberType));
            w.label += ". ";
        } else if (!info.noMarker) {
            w.label = "\u2022 ";
        }
        ++level.next;
        break;
    }
    case BlockKind::Row:
        if (w.cellDepth == 0)
            w.rowHasCell = false;
        else
            w.innerHasCell = false;
        break;
    case BlockKind::Cell:
        if (w.cellDepth == 0) {
            if (w.rowHasCell) out += '\t';
            w.rowHasCell = true;
        } else {
            if (w.innerHasCell) out += ' ';
            w.innerHasCell = true;
        }
        w.cellHasText = false;
        ++w.cellDepth;
        break;
    default: break;
    }
}

void LeaveBlock(void* user, BlockKind kind) {
    TextWriter& w = Self(user);
    switch (kind) {
    case BlockKind::Paragraph:
    case BlockKind::Heading:
        if (w.cellDepth > 0)
            w.cellHasText = true;
        else
            Target(w) += '\n';
        break;
    case BlockKind::List:
        if (!w.lists.empty()) w.lists.pop_back();
        w.label.clear();
        break;
    case BlockKind::Row:
        if (w.cellDepth == 0)
            Target(w) += '\n';
        else
            w.cellHasText = true;
        break;
    case BlockKind::Cell: --w.cellDepth; break;
    default: break;
    }
    if (LeavePart(w, kind)) WriteNotes(w);
    OutputMaybeFlush(*w.out);
}

void Span(void*, SpanKind) {}

void Text(void* user, const char* utf8, std::size_t size) {
    TextWriter& w = Self(user);
    Target(w).append(utf8, size);
    OutputMaybeFlush(*w.out);
}

void LineBreak(void* user) {
    TextWriter& w = Self(user);
    Target(w) += w.cellDepth > 0 ? ' ' : '\n';
}

void EnterLink(void*, const LinkInfo&) {}
void LeaveLink(void*) {}
void Anchor(void*, std::string_view) {}

void NoteRef(void* user, const NoteInfo& note) {
    std::string& out = Target(Self(user));
    out += '[';
    out += note.label;
    out += ']';
}

void NoteBackRef(void*, const NoteInfo&) {}

// A note is written as "[label] text", its paragraphs on lines of their own.
void NoteEnd(void* user, const NoteInfo& note) {
    TextWriter& w = Self(user);
    std::size_t start = 0;
    while (start < w.note.size() && w.note[start] == ' ') ++start;
    if (!note.label.empty()) {
        w.notes += '[';
        w.notes += note.label;
        w.notes += "] ";
    }
    w.notes.append(std::string_view(w.note).substr(start));
    w.note.clear();
    NotesHeld(w, w.notes.size());
}

} // namespace

Events TextWriterEvents(TextWriter& writer) {
    Events e;
    e.user = &writer;
    e.enterDocument = EnterDocument;
    e.leaveDocument = LeaveDocument;
    e.enterBlock = EnterBlock;
    e.leaveBlock = LeaveBlock;
    e.enterSpan = Span;
    e.leaveSpan = Span;
    e.text = Text;
    e.lineBreak = LineBreak;
    e.enterLink = EnterLink;
    e.leaveLink = LeaveLink;
    e.anchor = Anchor;
    e.noteRef = NoteRef;
    e.noteBackRef = NoteBackRef;
    e.noteEnd = NoteEnd;
    e.enterStyled = [](void*, const SpanLook&) {}; // the text has no look
    e.leaveStyled = [](void*) {};
    return e;
}

} // namespace qrvl::html5

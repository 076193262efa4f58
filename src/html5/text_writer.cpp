#include "html5/text_writer.h"

namespace qrvl::html5 {
namespace {

TextWriter& Self(void* user) { return *static_cast<TextWriter*>(user); }

std::string& Target(TextWriter& w) {
    if (w.noteDepth > 0) return w.notes;
    if (w.asideDepth > 0) return w.aside;
    return w.out->pending;
}

void EnterDocument(void*, const DocumentInfo&) {}

void LeaveDocument(void* user) {
    TextWriter& w = Self(user);
    std::string& out = w.out->pending;
    out += w.aside;
    w.aside.clear();
    if (!w.notes.empty()) {
        out += '\n';
        out += w.notes;
        w.notes.clear();
    }
    OutputFlush(*w.out);
}

void EnterBlock(void* user, BlockKind kind, const BlockInfo&) {
    TextWriter& w = Self(user);
    switch (kind) {
    case BlockKind::Note: ++w.noteDepth; return;
    case BlockKind::Header:
    case BlockKind::Footer: ++w.asideDepth; return;
    default: break;
    }
    if (w.noteDepth == 0 && w.asideDepth == 0) ++w.mainDepth;
    std::string& out = Target(w);
    switch (kind) {
    case BlockKind::Paragraph:
        if (w.cellDepth > 0 && w.cellHasText) out += ' ';
        break;
    case BlockKind::Row: w.rowHasCell = false; break;
    case BlockKind::Cell:
        if (w.rowHasCell) out += '\t';
        w.rowHasCell = true;
        w.cellHasText = false;
        ++w.cellDepth;
        break;
    default: break;
    }
}

void LeaveBlock(void* user, BlockKind kind) {
    TextWriter& w = Self(user);
    switch (kind) {
    case BlockKind::Note: --w.noteDepth; break;
    case BlockKind::Header:
    case BlockKind::Footer: --w.asideDepth; break;
    case BlockKind::Paragraph:
        if (w.cellDepth > 0)
            w.cellHasText = true;
        else
            Target(w) += '\n';
        break;
    case BlockKind::Row: Target(w) += '\n'; break;
    case BlockKind::Cell: --w.cellDepth; break;
    default: break;
    }
    if (kind != BlockKind::Note && kind != BlockKind::Header && kind != BlockKind::Footer && w.noteDepth == 0 &&
        w.asideDepth == 0)
        --w.mainDepth;
    if (w.mainDepth == 0 && w.asideDepth == 0 && !w.aside.empty()) {
        w.out->pending += w.aside;
        w.aside.clear();
    }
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
    return e;
}

} // namespace qrvl::html5

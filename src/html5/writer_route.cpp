/*
 * Counts open blocks in three depths and moves held header or footer text to the page once no
 * main-text block or aside is open. EnterPart and LeavePart must come in matched pairs with the
 * same kind, or the depths drift and output goes to the wrong buffer.
 */
#include "html5/writer_route.h"

namespace qrvl::html5 {

void EnterPart(WriterRoute& w, BlockKind kind) {
    switch (kind) {
    case BlockKind::Note: ++w.noteDepth; break;
    case BlockKind::Header:
    case BlockKind::Footer: ++w.asideDepth; break;
    default:
        if (w.noteDepth == 0 && w.asideDepth == 0) ++w.mainDepth;
        break;
    }
}

bool LeavePart(WriterRoute& w, BlockKind kind) {
    switch (kind) {
    case BlockKind::Note: --w.noteDepth; break;
    case BlockKind::Header:
    case BlockKind::Footer: --w.asideDepth; break;
    default:
        // The same test as on entry: a paragraph inside a note was not counted, and the note is
        // still open when it ends, so mainDepth stays balanced.
        if (w.noteDepth == 0 && w.asideDepth == 0) --w.mainDepth;
        break;
    }
    if (w.mainDepth == 0 && w.asideDepth == 0 && !w.aside.empty()) WriteAside(w);
    return w.notesDue && w.mainDepth == 0 && w.noteDepth == 0 && w.asideDepth == 0;
}

void WriteAside(WriterRoute& w) {
    w.out->pending += w.aside;
    w.aside.clear();
}

void NotesHeld(WriterRoute& w, std::size_t held) {
    if (w.notesDue || held <= MaxHeldNotesSize) return;
    w.notesDue = true;
    if (w.faults) ReportFault(*w.faults, QRVL_SIZE_LIMIT, w.offset ? *w.offset : 0);
}

} // namespace qrvl::html5

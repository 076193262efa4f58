// Where a writer's output goes, the same for the HTML and the text writer: a
// note being read is kept for the end of the page, a header or footer is kept
// until the block of the main text it stands in ends, the rest goes to the
// page. Both writers are built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "html5/events.h"
#include "html5/output.h"
#include "status/faults.h"

namespace qrvl::html5 {

struct WriterRoute {
    Output* out = nullptr;
    std::string note;         // the output of the note being read
    std::string aside;        // a header or footer, written after the block it stands in
    int noteDepth = 0;        // open Note blocks
    int asideDepth = 0;       // open Header/Footer blocks
    int mainDepth = 0;        // open blocks of the main text
    bool notesDue = false;    // the held notes passed their limit: written after the open block
    Faults* faults = nullptr; // where that is reported, at *offset
    const std::uint64_t* offset = nullptr;
};

// The buffer the next output belongs in: a note's, a header's, or the page.
inline std::string& Target(WriterRoute& w) {
    if (w.noteDepth > 0) return w.note;
    if (w.asideDepth > 0) return w.aside;
    return w.out->pending;
}

// Counts a block entered in its part of the document.
void EnterPart(WriterRoute& w, BlockKind kind);

// Counts a block left (after the writer has closed it). When that ends the
// main text's open block, a header or footer kept meanwhile goes to the
// page. True when the held notes are due now.
bool LeavePart(WriterRoute& w, BlockKind kind);

// The header or footer kept so far goes to the page.
void WriteAside(WriterRoute& w);

// The held notes take `held` bytes now: past their limit they are due, and
// that is reported once.
void NotesHeld(WriterRoute& w, std::size_t held);

} // namespace qrvl::html5

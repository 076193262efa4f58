// Where a writer's bytes go: a buffer handed to the caller's write callback
// in pieces of about OutputPieceSize bytes.
#pragma once

#include <cstddef>
#include <string>

#include "qrvl.h"

namespace qrvl::html5 {

inline constexpr std::size_t OutputPieceSize = 64 * 1024;

// The notes a writer holds for the end of the page: past this many bytes
// they are written after the block that is open, and that is reported.
inline constexpr std::size_t MaxHeldNotesSize = 16u * 1024 * 1024;

struct Output {
    qrvl_write_fn write = nullptr;
    void* user = nullptr;
    std::string pending; // bytes not yet handed over
    bool failed = false; // the callback refused a piece; nothing more is handed over
};

// Hands every pending byte to the callback.
void OutputFlush(Output& out);

// Hands the pending bytes over once a whole piece is waiting.
inline void OutputMaybeFlush(Output& out) {
    if (out.pending.size() >= OutputPieceSize) OutputFlush(out);
}

} // namespace qrvl::html5

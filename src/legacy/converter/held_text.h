// HeldText: the one process-wide growable byte text that holds a list
// item's or a table cell's text until a paragraph or cell end writes it.
// A plain record with no constructor: the library frame builds it at load.
#pragma once

#include <cstddef>

#include "legacy/converter/status.h"

namespace qrvl {

// Every allocation of the converter goes through this (realloc semantics):
// the held text and the group stack. Tests swap it to make allocations fail.
using ReallocFunction = void* (*)(void* block, std::size_t size);
extern ReallocFunction converterRealloc;

struct HeldBuffer {
    unsigned char* data;
    std::size_t size;
    std::size_t capacity;
};

extern HeldBuffer HeldText;

void HeldTextCreate();  // empty, no storage
void HeldTextDestroy(); // releases the storage
void HeldTextClear();   // empty; large storage is given back

ConvertStatus AppendHeldRun(const unsigned char* data, std::size_t n);

} // namespace qrvl

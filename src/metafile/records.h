// What the WMF and EMF players read alike: the record loop (the heads of
// both formats described by a table row) and the logical font, whose fields
// both formats lay out in the same order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "metafile/bytes.h"
#include "metafile/canvas.h"

namespace qrvl::metafile {

// The most records one metafile may hold; past it the rest is not drawn.
inline constexpr std::size_t RecordLimit = 1u << 22;

// Where a record's head holds its size and its type.
struct RecordHead {
    std::size_t bytes;       // the head's length, the smallest record
    std::size_t sizeAt;      // a 32-bit size ...
    std::size_t sizeUnit;    // ... counting units of this many bytes
    std::size_t typeAt;      // the type ...
    bool wideType;           // ... 32 bits wide, else 16
    std::uint32_t endOfFile; // the type of the last record
};

// The record's bytes, head included, and its type.
using PlayRecord = void (*)(Canvas& canvas, const Bytes& record, std::uint32_t type);

// Plays the records from `at` to the end-of-file record. A record that says
// it is longer than the data, the cap on records, the body's limit (the
// record that went over it is taken back) or the data ending without that
// record stop the loop and leave the canvas incomplete.
void PlayRecords(Canvas& canvas, const Bytes& data, std::size_t at, const RecordHead& head, PlayRecord play);

// A LOGFONT at `at`: five integers (height, width, escapement, orientation,
// weight) of 16 bits (a WMF's) or 32 (wide, an EMF's), eight bytes (italic,
// underline, strike-out, charset, three precisions, pitch and family), then
// a face of at most 32 characters up to a NUL: ANSI, read as Windows-1252,
// or UTF-16 (wide).
Font ReadLogFont(const Bytes& r, std::size_t at, bool wide);

} // namespace qrvl::metafile

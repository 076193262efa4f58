// The one record of the faults found in an input: each is repaired where it
// occurs and counted; the first is kept with its byte offset and a message.
// The html5 profile, mail and the library's result all use it.
#pragma once

#include <cstdint>

#include "qrvl.h"

namespace qrvl {

struct Faults {
    std::uint64_t count = 0;
    int first = 0;                      // status code of the first fault; 0 = none
    std::uint64_t firstOffset = 0;      // its byte offset in the input (in the RTF for a compressed body)
    const char* firstMessage = nullptr; // static text
};

// Counts a repaired fault of the given status at a byte offset; the message
// is the status table's sentence for the repair.
void ReportFault(Faults& faults, int status, std::uint64_t offset);
// The same with a sentence of the caller's (static text).
void ReportFault(Faults& faults, int status, std::uint64_t offset, const char* message);

// Adds the faults of from (those found under the RTF, in its compressed
// form) to into: the first fault is the one earlier in the RTF, and at the
// same offset the one of from, which is the cause of anything found there
// (a reference past the written bytes cuts the RTF short).
void MergeFaults(Faults& into, const Faults& from);

// The result's fault fields from faults, and back.
void StoreFaults(qrvl_result& result, const Faults& faults);
Faults FaultsOf(const qrvl_result& result);

// The status a conversion ends with: in strict mode a repaired fault fails
// it with the first fault's status, also one found only at the end of the
// input; otherwise the status stands. The one place strict mode is decided.
inline int StrictStatus(int status, const Faults& faults, bool strict) {
    return strict && status == QRVL_OK && faults.count != 0 && faults.first != 0 ? faults.first : status;
}

// Whether strict mode stops the conversion here, before any more output.
inline bool StrictStops(const Faults& faults, bool strict) { return strict && faults.count != 0; }

} // namespace qrvl

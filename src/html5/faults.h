// Faults found in the input: each is repaired where it occurs and counted;
// the first one is remembered with its byte offset and a message.
#pragma once

#include <cstdint>

namespace qrvl::html5 {

struct Faults {
    std::uint64_t count = 0;
    int first = 0;                 // status code of the first fault; 0 = none
    std::uint64_t firstOffset = 0; // its byte offset in the input
    const char* firstMessage = nullptr;
};

// Counts a repaired fault of the given status code at a byte offset.
void ReportFault(Faults& faults, int status, std::uint64_t offset);

// A short sentence about a fault of this status ("a closing brace with no
// open group"); a generic sentence for a code that names no fault.
const char* FaultMessage(int status);

} // namespace qrvl::html5

// Result of a conversion and of every step inside it.
#pragma once

#include <cstdint>

#include "status/status_table.h"

namespace qrvl {

enum class ConvertStatus : std::int32_t {
    Ok = 0,               // the input was read to its end with no group open
    StackUnderflow = 1,   // a "}" with no open group
    StackOverflow = 2,    // no memory for a group entry or for held text
    UnmatchedBrace = 3,   // the input ended with groups still open
    InvalidHex = 4,       // a non-hex byte where a digit of \'hh was expected
    BadTable = 5,         // a table row with a kind, action, target or index out of range
    BadReaderMode = 6,    // the reader mode holds an undefined value
    EndOfFile = 7,        // the input ended inside a control word
    InputOpenFailed = 8,  // the input file cannot be opened for reading
    OutputOpenFailed = 9, // the output file cannot be opened, or writing it failed
};

inline constexpr int ConvertStatusCount = 10;

// "Ok", "StackUnderflow", ...: the library's one status table, whose codes
// 0 to 9 are these.
inline const char* StatusName(ConvertStatus s) { return StatusName(static_cast<int>(s)); }
// One short sentence for messages, e.g. "the input ended with groups still open".
inline const char* StatusText(ConvertStatus s) { return StatusText(static_cast<int>(s)); }

} // namespace qrvl

// Result of a conversion and of every step inside it.
#pragma once

#include <cstdint>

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

// "Ok", "StackUnderflow", ...; "Unknown" outside 0 to 9.
const char* StatusName(ConvertStatus s);
// One short sentence for messages, e.g. "the input ended with groups still open".
const char* StatusText(ConvertStatus s);

} // namespace qrvl

/*
 * Translates conversion results into fixed strings: a short identifier and a sentence for people.
 * Both functions return string literals, so the caller must not free or change them. A new status
 * needs a case in each switch.
 */
#include "legacy/converter/status.h"

namespace qrvl {

const char* StatusName(ConvertStatus s) {
    switch (s) {
    case ConvertStatus::Ok: return "Ok";
    case ConvertStatus::StackUnderflow: return "StackUnderflow";
    case ConvertStatus::StackOverflow: return "StackOverflow";
    case ConvertStatus::UnmatchedBrace: return "UnmatchedBrace";
    case ConvertStatus::InvalidHex: return "InvalidHex";
    case ConvertStatus::BadTable: return "BadTable";
    case ConvertStatus::BadReaderMode: return "BadReaderMode";
    case ConvertStatus::EndOfFile: return "EndOfFile";
    case ConvertStatus::InputOpenFailed: return "InputOpenFailed";
    case ConvertStatus::OutputOpenFailed: return "OutputOpenFailed";
    }
    // Reached for a number that is no enumerator, such as 10 cast to ConvertStatus, so the result
    // is never null.
    return "Unknown";
}

const char* StatusText(ConvertStatus s) {
    switch (s) {
    case ConvertStatus::Ok: return "converted";
    case ConvertStatus::StackUnderflow: return "a closing brace has no open group";
    // PushGroup gives this status when its stack cannot grow, hence the wording about memory
    // rather than nesting depth.
    case ConvertStatus::StackOverflow: return "out of memory";
    case ConvertStatus::UnmatchedBrace: return "the input ended with groups still open";
    // The doubled backslash is C++ escaping; the message shows a single one.
    case ConvertStatus::InvalidHex: return "a \\' escape is followed by a byte that is not a hex digit";
    case ConvertStatus::BadTable: return "internal table error";
    case ConvertStatus::BadReaderMode: return "internal reader mode error";
    case ConvertStatus::EndOfFile: return "the input ended inside a control word";
    case ConvertStatus::InputOpenFailed: return "the input file cannot be opened for reading";
    case ConvertStatus::OutputOpenFailed: return "the output file cannot be opened or written";
    }
    return "unknown status";
}

} // namespace qrvl

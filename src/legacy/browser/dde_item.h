// The argument item of a DDE request: the comma-separated text the browser
// reads, built from a type list such as "QCS,QCS,DW,DW,QCS,QCS,CS".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qrvl {

enum class DdeTypeKind : std::uint8_t {
    Dword,      // "DW": unsigned decimal digits
    Text,       // "CS": the text unchanged
    QuotedText, // "QCS": the text in double quotes, a backslash before each quote
    Bool,       // "BL": "TRUE" or "FALSE"
};

struct DdeTypeEntry {
    const char* code;
    std::size_t length; // characters compared at the current position
    DdeTypeKind kind;
};

// In the order the codes are tried.
inline constexpr DdeTypeEntry DdeTypeTable[] = {
    /* 0 */ {"DW", 2, DdeTypeKind::Dword},
    /* 1 */ {"CS", 2, DdeTypeKind::Text},
    /* 2 */ {"QCS", 3, DdeTypeKind::QuotedText},
    /* 3 */ {"BL", 2, DdeTypeKind::Bool},
};
static_assert(std::size(DdeTypeTable) == 4);

// One argument per code: a `const std::uint32_t*` for DW and BL, a
// `const char*` for CS and QCS; null means absent (an empty field).
using DdeArgument = const void*;

// The position of the next code (just after the next comma), or the end of
// the list; null or the end is returned unchanged.
const char* SkipTypeCode(const char* position);

// The row whose code the list begins with at position, or null.
const DdeTypeEntry* MatchTypeCode(const char* position);

// The item text. The walk stops at a code that matches no row; arguments
// missing from the end of args count as absent.
std::string BuildDdeItemText(const char* typeList, std::span<const DdeArgument> args);

} // namespace qrvl

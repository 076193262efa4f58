// Telling RTF from other files: input with no "{" followed by a control
// word in its first KiB is refused. What a refused file is (a PDF, a Word
// document) the library's entry decides beforehand (api/input_kind).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvl::html5 {

// How much of the input the check needs.
inline constexpr std::size_t SniffSize = 1024;

struct Sniffed {
    int status = 0;             // QRVL_OK, or the refusal QRVL_NOT_RTF
    std::size_t skip = 0;       // bytes to leave out before reading (a UTF-8 byte order mark)
    bool missingHeader = false; // RTF, but it does not start with {\rtf
    std::uint64_t headerOffset = 0;
};

// Looks at the first bytes of the input (at most SniffSize; fewer when the
// input is shorter).
Sniffed SniffInput(const unsigned char* data, std::size_t size);

} // namespace qrvl::html5

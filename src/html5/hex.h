// Hex digits to bytes, streamed: the digits come in pieces of any size (a
// picture's hex is cut at every line end), and a byte's two digits may lie
// in two pieces.
#pragma once

#include <cstddef>

namespace qrvl::html5 {

struct HexDecoder {
    unsigned char high = 0; // the first digit of a byte whose second is still to come
    bool pending = false;
    std::size_t bad = 0; // bytes that were neither hex digits nor white space, so far
};

// Decodes the digits in [text, text + size) to out (which must hold
// size / 2 + 1 bytes); blanks, tabs and line ends are skipped, other bytes
// are counted in dec.bad and skipped. Returns how many bytes were written.
std::size_t HexDecode(HexDecoder& dec, const unsigned char* text, std::size_t size, unsigned char* out);

} // namespace qrvl::html5

// Base64 (RFC 4648, with padding, no line breaks), streamed: bytes come in
// pieces of any size and the characters go out as soon as three bytes make
// them.
#pragma once

#include <cstddef>
#include <string>

namespace qrvl::html5 {

struct Base64Encoder {
    unsigned char pending[2] = {}; // bytes waiting for the third of their group
    unsigned count = 0;            // how many are waiting (0-2)
};

// The characters for size bytes, written to out (which must hold
// Base64Bound(size) of them); the last bytes of an unfinished group wait in
// the encoder. Returns how many characters were written.
std::size_t Base64Encode(Base64Encoder& enc, const unsigned char* data, std::size_t size, char* out);

// The most characters Base64Encode writes for size bytes.
constexpr std::size_t Base64Bound(std::size_t size) { return (size + 2) / 3 * 4; }

// Appends the characters for size bytes to out.
void Base64Append(Base64Encoder& enc, const unsigned char* data, std::size_t size, std::string& out);

// Appends the last group, padded with '=', and empties the encoder.
void Base64Finish(Base64Encoder& enc, std::string& out);

} // namespace qrvl::html5

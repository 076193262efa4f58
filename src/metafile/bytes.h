// A record's bytes with little-endian reads that give 0 past its end, so a
// field a short record lacks reads as 0 instead of outside the buffer. WMF
// and EMF records both read through it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvl::metafile {

struct Bytes {
    const unsigned char* p;
    std::size_t size;
    unsigned U8(std::size_t at) const { return at < size ? p[at] : 0u; }
    unsigned U16(std::size_t at) const { return at + 2 <= size ? static_cast<unsigned>(p[at] | (p[at + 1] << 8)) : 0u; }
    std::uint32_t U32(std::size_t at) const {
        return at + 4 <= size ? static_cast<std::uint32_t>(U16(at)) | (static_cast<std::uint32_t>(U16(at + 2)) << 16)
                              : 0u;
    }
};

} // namespace qrvl::metafile

// The buffered input under every RTF reader: a memory block, a FILE or a
// read callback, read in blocks, in one of two input modes.
//
// A consumer reads the bytes in [cur, end) and calls SourceRefill when it
// has used them; the block stays valid until then. Each refill gives a new,
// non-empty block, or false at the end of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qrvl::rtf {

enum class InputMode : std::uint8_t {
    // Every byte as it is: nothing dropped, nothing ends the input early.
    Raw,
    // A text stream: every CR byte is dropped wherever it stands, and the
    // first byte 26 ends the input (nothing after it is delivered).
    LegacyText,
};

// Bytes read into buffer (at most size); 0 at the end; below 0 for an error.
using ReadFunction = long long (*)(void* buffer, std::size_t size, void* user);

inline constexpr std::size_t SourceBufferSize = 64 * 1024;

struct ByteSource {
    const unsigned char* cur = nullptr;
    const unsigned char* end = nullptr;
    // Offset in the input of the block's first byte. In LegacyText mode the
    // dropped CR bytes are not counted.
    std::uint64_t blockOffset = 0;
    const unsigned char* blockStart = nullptr;

    // At most this many bytes per block; 0 for the whole buffer. Tests
    // shrink it to cut the input at every place.
    std::size_t chunkLimit = 0;
    bool ended = false;  // the source has nothing more (end, error, or byte 26)
    bool failed = false; // the source reported an error (a short fread, a callback below 0)

    // The source: one of memory, file, read.
    InputMode mode = InputMode::Raw;
    const unsigned char* memory = nullptr;
    std::size_t memoryLeft = 0;
    std::FILE* file = nullptr;
    ReadFunction read = nullptr;
    void* readUser = nullptr;
    unsigned char* buffer = nullptr; // the caller's, bufferSize bytes
    std::size_t bufferSize = 0;
};

// A memory block. It is not copied where the mode lets its bytes through
// unchanged, so the buffer may be null for a Raw block.
void SourceOpenMemory(ByteSource& r, const void* data, std::size_t size, InputMode mode, unsigned char* buffer,
                      std::size_t bufferSize);
void SourceOpenFile(ByteSource& r, std::FILE* file, InputMode mode, unsigned char* buffer, std::size_t bufferSize);
void SourceOpenCallback(ByteSource& r, ReadFunction read, void* user, InputMode mode, unsigned char* buffer,
                        std::size_t bufferSize);

// Makes [cur, end) the next non-empty block; false (and cur == end) at the
// end of the input.
bool SourceRefill(ByteSource& r);

// Offset in the input of the byte at p, a pointer into the current block.
inline std::uint64_t SourceOffset(const ByteSource& r, const unsigned char* p) {
    return r.blockOffset + static_cast<std::uint64_t>(p - r.blockStart);
}

// The next byte, or -1 at the end of the input.
inline int ReadByte(ByteSource& r) { return r.cur < r.end || SourceRefill(r) ? *r.cur++ : -1; }

// Only right after a ReadByte that returned a byte.
inline void UnreadByte(ByteSource& r) { --r.cur; }

} // namespace qrvl::rtf

// Buffered text-stream reader shared by the converter and the line reader.
// It drops every CR byte, ends the stream at the first byte 26, and allows
// one byte of push-back after a successful read.
#pragma once

#include <cstddef>
#include <cstdio>

namespace qrvl {

inline constexpr std::size_t ReaderBufferSize = 64 * 1024;

// A source of bytes other than a file or memory: fills buffer with up to size
// bytes and returns how many; 0 at the end, negative for an error.
using ReadSourceFn = long long (*)(void* user, unsigned char* buffer, std::size_t size);

struct TextReader {
    const unsigned char* cur = nullptr;
    const unsigned char* end = nullptr;
    std::FILE* file = nullptr;             // file source, or null
    const unsigned char* memory = nullptr; // memory source when file is null
    std::size_t memoryLeft = 0;
    ReadSourceFn source = nullptr; // callback source when file and memory are null
    void* sourceUser = nullptr;
    bool failed = false;                       // the source reported an error (or more bytes than asked for)
    std::size_t chunkLimit = ReaderBufferSize; // bytes fetched per refill (tests shrink it)
    bool ended = false;                        // source exhausted, error, or byte 26 seen
    unsigned char* buffer = nullptr;           // ReaderBufferSize bytes, owned by the caller
};

void ReaderOpenFile(TextReader& r, std::FILE* file, unsigned char* buffer);
void ReaderOpenMemory(TextReader& r, const void* data, std::size_t size, unsigned char* buffer);
void ReaderOpenSource(TextReader& r, ReadSourceFn source, void* user, unsigned char* buffer);

// Refills the buffer; returns the next byte, or -1 at the end of the stream.
int ReaderRefill(TextReader& r);

inline int ReadByte(TextReader& r) { return r.cur < r.end ? *r.cur++ : ReaderRefill(r); }

// Only valid right after a ReadByte that returned a byte.
inline void UnreadByte(TextReader& r) { --r.cur; }

} // namespace qrvl

#include "rtf/byte_source.h"

#include <cstring>

namespace qrvl::rtf {

namespace {

void Open(ByteSource& r, InputMode mode, unsigned char* buffer, std::size_t bufferSize) {
    r = ByteSource{};
    r.mode = mode;
    r.buffer = buffer;
    r.bufferSize = bufferSize;
}

std::size_t BlockLimit(const ByteSource& r, std::size_t room) {
    return r.chunkLimit != 0 && r.chunkLimit < room ? r.chunkLimit : room;
}

// Cuts [data, data + n) at its first byte 26 (which ends the input).
std::size_t CutAtEnd(ByteSource& r, const unsigned char* data, std::size_t n) {
    if (const void* eof = std::memchr(data, 26, n)) {
        r.ended = true;
        return static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - data);
    }
    return n;
}

// Squeezes the CR bytes out of [data, data + n) in place; the new length.
std::size_t DropCr(unsigned char* data, std::size_t n) {
    auto* cr = static_cast<unsigned char*>(std::memchr(data, '\r', n));
    if (cr == nullptr) return n;
    unsigned char* out = cr;
    const unsigned char* in = cr + 1;
    const unsigned char* stop = data + n;
    while (in < stop) {
        const auto* next =
            static_cast<const unsigned char*>(std::memchr(in, '\r', static_cast<std::size_t>(stop - in)));
        const unsigned char* runEnd = next != nullptr ? next : stop;
        std::size_t len = static_cast<std::size_t>(runEnd - in);
        std::memmove(out, in, len);
        out += len;
        in = runEnd + 1;
    }
    return static_cast<std::size_t>(out - data);
}

// The next block of a memory source, in [begin, begin + returned).
std::size_t FetchMemory(ByteSource& r, const unsigned char*& begin) {
    std::size_t room = r.mode == InputMode::Raw ? r.memoryLeft : r.bufferSize;
    std::size_t n = BlockLimit(r, room < r.memoryLeft ? room : r.memoryLeft);
    const unsigned char* data = r.memory;
    r.memory += n;
    r.memoryLeft -= n;
    if (r.memoryLeft == 0) r.ended = true;
    begin = data;
    if (r.mode == InputMode::Raw) return n;
    n = CutAtEnd(r, data, n);
    // A block with no CR is delivered where it lies.
    if (std::memchr(data, '\r', n) == nullptr) return n;
    std::memcpy(r.buffer, data, n);
    begin = r.buffer;
    return DropCr(r.buffer, n);
}

// The next block of a file or callback source, read into the buffer.
std::size_t FetchStream(ByteSource& r) {
    std::size_t want = BlockLimit(r, r.bufferSize);
    std::size_t got = 0;
    if (r.file != nullptr) {
        got = std::fread(r.buffer, 1, want, r.file);
        if (got < want) {
            r.ended = true;
            if (std::ferror(r.file) != 0) r.failed = true;
        }
    } else {
        long long n = r.read(r.buffer, want, r.readUser);
        if (n < 0 || static_cast<unsigned long long>(n) > want) {
            r.ended = true;
            r.failed = true;
        } else if (n == 0) {
            r.ended = true;
        } else {
            got = static_cast<std::size_t>(n);
        }
    }
    if (r.mode == InputMode::Raw) return got;
    return DropCr(r.buffer, CutAtEnd(r, r.buffer, got));
}

} // namespace

void SourceOpenMemory(ByteSource& r, const void* data, std::size_t size, InputMode mode, unsigned char* buffer,
                      std::size_t bufferSize) {
    Open(r, mode, buffer, bufferSize);
    r.memory = static_cast<const unsigned char*>(data);
    r.memoryLeft = size;
    r.ended = size == 0;
    // Text-stream rules change the bytes, so they need room of their own.
    if (data == nullptr || (mode != InputMode::Raw && (buffer == nullptr || bufferSize == 0))) {
        r.memory = nullptr;
        r.memoryLeft = 0;
        r.failed = size != 0;
        r.ended = true;
    }
}

void SourceOpenFile(ByteSource& r, std::FILE* file, InputMode mode, unsigned char* buffer, std::size_t bufferSize) {
    Open(r, mode, buffer, bufferSize);
    r.file = file;
    r.ended = file == nullptr || buffer == nullptr || bufferSize == 0;
}

void SourceOpenCallback(ByteSource& r, ReadFunction read, void* user, InputMode mode, unsigned char* buffer,
                        std::size_t bufferSize) {
    Open(r, mode, buffer, bufferSize);
    r.read = read;
    r.readUser = user;
    r.ended = read == nullptr || buffer == nullptr || bufferSize == 0;
}

bool SourceRefill(ByteSource& r) {
    r.blockOffset += static_cast<std::uint64_t>(r.end - r.blockStart);
    while (!r.ended) {
        const unsigned char* begin = r.buffer;
        std::size_t n = r.memory != nullptr ? FetchMemory(r, begin) : FetchStream(r);
        if (n > 0) {
            r.blockStart = r.cur = begin;
            r.end = begin + n;
            return true;
        }
    }
    r.blockStart = r.cur = r.end;
    return false;
}

} // namespace qrvl::rtf

#include "text_reader.h"

#include <cstring>

namespace qrvl {

void ReaderOpenFile(TextReader& r, std::FILE* file, unsigned char* buffer) {
    r = TextReader{};
    r.file = file;
    r.buffer = buffer;
    r.cur = r.end = buffer;
}

void ReaderOpenMemory(TextReader& r, const void* data, std::size_t size, unsigned char* buffer) {
    r = TextReader{};
    r.memory = static_cast<const unsigned char*>(data);
    r.memoryLeft = size;
    r.buffer = buffer;
    r.cur = r.end = buffer;
}

void ReaderOpenSource(TextReader& r, ReadSourceFn source, void* user, unsigned char* buffer) {
    r = TextReader{};
    r.source = source;
    r.sourceUser = user;
    r.buffer = buffer;
    r.cur = r.end = buffer;
}

namespace {

std::size_t FetchRaw(TextReader& r, std::size_t want) {
    if (r.source != nullptr) {
        // A short read is not the end: pipes and sockets deliver in pieces.
        long long got = r.source(r.sourceUser, r.buffer, want);
        if (got <= 0 || static_cast<unsigned long long>(got) > want) {
            r.ended = true;
            r.failed = got != 0;
            return 0;
        }
        return static_cast<std::size_t>(got);
    }
    if (r.file != nullptr) {
        std::size_t got = std::fread(r.buffer, 1, want, r.file);
        if (got < want) r.ended = true; // end of file or read error: both end the stream
        return got;
    }
    std::size_t got = want < r.memoryLeft ? want : r.memoryLeft;
    if (got > 0) std::memcpy(r.buffer, r.memory, got);
    r.memory += got;
    r.memoryLeft -= got;
    if (r.memoryLeft == 0) r.ended = true;
    return got;
}

// Applies the text-stream rules to a fresh block in place: cut at the first
// byte 26 and squeeze out CR bytes. Returns the filtered length.
std::size_t FilterBlock(TextReader& r, std::size_t n) {
    if (const void* eof = std::memchr(r.buffer, 26, n)) {
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - r.buffer);
        r.ended = true;
    }
    auto* cr = static_cast<unsigned char*>(std::memchr(r.buffer, '\r', n));
    if (cr == nullptr) return n;
    unsigned char* out = cr;
    const unsigned char* in = cr + 1;
    const unsigned char* stop = r.buffer + n;
    while (in < stop) {
        const auto* next =
            static_cast<const unsigned char*>(std::memchr(in, '\r', static_cast<std::size_t>(stop - in)));
        const unsigned char* runEnd = next != nullptr ? next : stop;
        std::size_t len = static_cast<std::size_t>(runEnd - in);
        std::memmove(out, in, len);
        out += len;
        in = runEnd + 1;
    }
    return static_cast<std::size_t>(out - r.buffer);
}

} // namespace

int ReaderRefill(TextReader& r) {
    std::size_t want = r.chunkLimit == 0 || r.chunkLimit > ReaderBufferSize ? ReaderBufferSize : r.chunkLimit;
    while (!r.ended) {
        std::size_t n = FilterBlock(r, FetchRaw(r, want));
        if (n > 0) {
            r.cur = r.buffer + 1;
            r.end = r.buffer + n;
            return r.buffer[0];
        }
    }
    r.cur = r.end = r.buffer;
    return -1;
}

} // namespace qrvl

// Buffered text-stream writer: every LF written becomes CR LF; no other
// byte changes. Writes go to a file or to a string in memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace qrvl {

inline constexpr std::size_t WriterBufferSize = 64 * 1024;

// A sink other than a file or a string: takes n bytes; false refuses them.
using WriteSinkFn = bool (*)(void* user, const char* data, std::size_t n);

struct CrlfStream {
    std::FILE* file = nullptr;
    std::string* memory = nullptr;
    WriteSinkFn sink = nullptr; // callback sink when file and memory are null
    void* sinkUser = nullptr;
    std::size_t used = 0;
    bool failed = false; // a write to the file fell short (disk full, I/O error), or the sink refused
    char buffer[WriterBufferSize];
};

void WriterOpenFile(CrlfStream& w, std::FILE* file);
void WriterOpenMemory(CrlfStream& w, std::string* out);
void WriterOpenSink(CrlfStream& w, WriteSinkFn sink, void* user);
void WriterFlush(CrlfStream& w);

// Writes n bytes that may hold LF bytes.
void WriteBytes(CrlfStream& w, const char* data, std::size_t n);
// Writes n bytes known to hold no LF byte.
void WritePlainBytes(CrlfStream& w, const char* data, std::size_t n);

// Writes the first `length` bytes of text, which hold no LF. Where the
// buffer has room, all N bytes are copied in one fixed-size move and only
// `length` of them count.
template <std::size_t N>
inline void PutShort(CrlfStream& w, const char (&text)[N], std::size_t length) {
    if (WriterBufferSize - w.used >= N) {
        std::memcpy(w.buffer + w.used, text, N);
        w.used += length;
    } else {
        WritePlainBytes(w, text, length);
    }
}

inline void PutByte(CrlfStream& w, unsigned char c) {
    if (w.used + 2 > WriterBufferSize) WriterFlush(w);
    if (c == '\n') w.buffer[w.used++] = '\r';
    w.buffer[w.used++] = static_cast<char>(c);
}

} // namespace qrvl

#include "textio/crlf_stream.h"

#include <cstring>

namespace qrvl {

namespace {

void WriterReset(CrlfStream& w) {
    w.file = nullptr;
    w.memory = nullptr;
    w.sink = nullptr;
    w.used = 0;
    w.failed = false;
}

} // namespace

void WriterOpenFile(CrlfStream& w, std::FILE* file) {
    WriterReset(w);
    w.file = file;
}

void WriterOpenMemory(CrlfStream& w, std::string* out) {
    WriterReset(w);
    w.memory = out;
}

void WriterOpenSink(CrlfStream& w, WriteSinkFn sink, void* user) {
    WriterReset(w);
    w.sink = sink;
    w.sinkUser = user;
}

void WriterFlush(CrlfStream& w) {
    if (w.used == 0) return;
    // A short write is only noted here; ConvertFiles turns it into a status.
    if (w.file != nullptr) {
        if (std::fwrite(w.buffer, 1, w.used, w.file) != w.used) w.failed = true;
    } else if (w.memory != nullptr) {
        w.memory->append(w.buffer, w.used);
    } else if (w.sink != nullptr && !w.failed) {
        // A sink that refused once is never called again.
        if (!w.sink(w.sinkUser, w.buffer, w.used)) w.failed = true;
    }
    w.used = 0;
}

void WritePlainBytes(CrlfStream& w, const char* data, std::size_t n) {
    while (n > 0) {
        if (w.used == WriterBufferSize) WriterFlush(w);
        std::size_t room = WriterBufferSize - w.used;
        std::size_t take = n < room ? n : room;
        std::memcpy(w.buffer + w.used, data, take);
        w.used += take;
        data += take;
        n -= take;
    }
}

void WriteBytes(CrlfStream& w, const char* data, std::size_t n) {
    while (n > 0) {
        const auto* lf = static_cast<const char*>(std::memchr(data, '\n', n));
        std::size_t run = lf != nullptr ? static_cast<std::size_t>(lf - data) : n;
        WritePlainBytes(w, data, run);
        if (lf == nullptr) return;
        PutByte(w, '\n');
        data += run + 1;
        n -= run + 1;
    }
}

} // namespace qrvl

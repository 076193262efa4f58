#include "legacy/linereader/line_stream.h"

#include <cstdlib>
#include <new>
#include <type_traits>

#include "textio/file_open.h"

namespace qrvl {

static_assert(std::is_trivially_destructible_v<LineStream>, "released with free()");

LineStream* CurrentStream = nullptr;
LineAllocFunction lineStreamAlloc = &std::malloc;

LineStream* OpenLineStream(const char* path, PathEncoding encoding) {
    if (CurrentStream != nullptr) return nullptr;
    void* memory = lineStreamAlloc(sizeof(LineStream));
    if (memory == nullptr) return nullptr;
    auto* stream = new (memory) LineStream{};
    // Read-only, never created, and shared: others may read and write it.
    stream->file = OpenInputFile(path, encoding);
    rtf::SourceOpenFile(stream->reader, stream->file, rtf::InputMode::LegacyText, stream->buffer,
                        sizeof stream->buffer);
    stream->atEnd = stream->file == nullptr;
    CurrentStream = stream;
    return stream;
}

int ReadLine(LineStream* stream, char* buffer, int size) {
    if (stream == nullptr) return -1;
    stream->count = 0;
    if (size < 1) return 0;
    int stored = 0;
    // A byte is only read when it will be taken, so a line longer than the
    // buffer leaves its rest, LF included, for the next call.
    while (!stream->atEnd && stored < size - 1) {
        int c = rtf::ReadByte(stream->reader);
        if (c < 0) {
            stream->atEnd = true;
            break;
        }
        ++stream->count;
        if (c == '\n') break;
        buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = '\0';
    return stream->count;
}

void CloseLineStream(LineStream* stream) {
    if (stream != nullptr) {
        if (stream->file != nullptr) std::fclose(stream->file);
        std::free(stream);
    }
    CurrentStream = nullptr;
}

} // namespace qrvl

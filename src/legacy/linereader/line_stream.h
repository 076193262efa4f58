// The line reader: one text file at a time, read line by line for a host
// that cannot do so itself. The file is read with the same text-stream
// rules as the converter's input (CRs dropped, byte 26 ends it).
#pragma once

#include <cstddef>
#include <cstdio>

#include "rtf/byte_source.h"
#include "textio/file_open.h"

namespace qrvl {

struct LineStream {
    std::FILE* file; // null when the file failed to open
    rtf::ByteSource reader;
    bool atEnd; // stays set once the end was met
    int count;  // characters the last read took from the file
    unsigned char buffer[rtf::SourceBufferSize];
};

// The stream of the last successful open, until it is closed.
extern LineStream* CurrentStream;

// Every LineStream comes from this (malloc semantics); tests swap it to
// make the allocation fail.
using LineAllocFunction = void* (*)(std::size_t size);
extern LineAllocFunction lineStreamAlloc;

// Null while a stream is open or when no memory is left. A file that
// cannot be opened still gives a stream, one that reads as empty. The
// export passes the host's names in the process's code page; the qrvl tool
// passes UTF-8 (textio/file_open.h).
LineStream* OpenLineStream(const char* path, PathEncoding encoding = PathEncoding::Ansi);

// Copies the next line, without its LF, into buffer (at most size - 1
// characters and a NUL). Returns the characters taken from the file, the
// LF included; 0 at the end or when size < 2; -1 for a null stream.
int ReadLine(LineStream* stream, char* buffer, int size);

// Closes the stream's file, releases the stream and empties the slot.
void CloseLineStream(LineStream* stream);

} // namespace qrvl

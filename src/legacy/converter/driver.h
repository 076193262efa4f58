// The conversion driver: opens the streams and runs the byte loop.
#pragma once

#include <cstddef>
#include <string>

#include "legacy/converter/status.h"
#include "textio/file_open.h"

namespace qrvl {

namespace rtf {
struct ByteSource;
}
struct CrlfStream;

// Converts the files at the two paths (the exported RTFConvert, whose
// paths are in the process's code page; libqrvl's are UTF-8).
ConvertStatus ConvertFiles(const char* inputPath, const char* outputPath, PathEncoding encoding = PathEncoding::Ansi);

// Converts RTF held in memory, appending the HTML (with CR LF line ends) to
// out. chunkLimit > 0 makes the reader fetch at most that many bytes at a
// time, which must not change the result.
ConvertStatus ConvertMemory(const void* data, std::size_t size, std::string& out, std::size_t chunkLimit = 0);

// The core both fronts share: resets the converter, runs the byte loop from
// in to out, flushes out and gives back the group stack's memory.
ConvertStatus ConvertStreams(rtf::ByteSource& in, CrlfStream& out);

// The byte loop.
ConvertStatus ParseInput(rtf::ByteSource& in);

} // namespace qrvl

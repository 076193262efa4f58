// The conversion driver: the byte loop, the character path and the one
// output primitive for markup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "status.h"

namespace qrvl {

struct TextReader;
struct TextWriter;

// Converts the files at the two paths (the exported RTFConvert).
ConvertStatus ConvertFiles(const char* inputPath, const char* outputPath);

// Converts RTF held in memory, appending the HTML (with CR LF line ends) to
// out. chunkLimit > 0 makes the reader fetch at most that many bytes at a
// time, which must not change the result.
ConvertStatus ConvertMemory(const void* data, std::size_t size, std::string& out, std::size_t chunkLimit = 0);

// The core both fronts share: resets the converter, runs the byte loop from
// in to out, flushes out and gives back the group stack's memory.
ConvertStatus ConvertStreams(TextReader& in, TextWriter& out);

ConvertStatus ParseInput(TextReader& in);
ConvertStatus RouteChar(unsigned char c);
ConvertStatus WriteEscaped(unsigned char c);
ConvertStatus WriteText(const char* text);
// Writes the held text, escaped, every byte of it.
void WriteHeldText();

} // namespace qrvl

// Opening files by path for the text streams. Files are opened in binary
// mode: the text-stream rules are applied by rtf::Reader and TextWriter, the
// same way on every platform.
#pragma once

#include <cstdio>

namespace qrvl {

// Opens an existing regular file for reading; null for a missing file, a
// directory, or no access. Other openers may still read and write it.
std::FILE* OpenInputFile(const char* path);

// Creates or empties a file for writing; null when that fails.
std::FILE* OpenOutputFile(const char* path);

// True when path names the file that is already open as `open` (also
// through another spelling or a link). False when path names no file.
bool IsSameFile(std::FILE* open, const char* path);

} // namespace qrvl

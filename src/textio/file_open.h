// Opening files by path for the text streams. Files are opened in binary
// mode: the text-stream rules are applied by rtf::ByteSource and CrlfStream, the
// same way on every platform.
#pragma once

#include <cstdio>

namespace qrvl {

// How the bytes of a path name a file on Windows: Ansi, the process's code
// page (the C runtime's narrow calls; qrvl0032's exports, whose hosts pass
// such names), or Utf8 (libqrvl and the qrvl tool: any name in any
// language, turned into UTF-16 for the system's wide calls, and names
// longer than MAX_PATH given the \\?\ form). Elsewhere a path's bytes
// are handed to the system unchanged either way.
enum class PathEncoding { Ansi, Utf8 };

// Opens an existing regular file for reading; null for a missing file, a
// directory, or no access, with errno saying which (EISDIR for a
// directory). Other openers may still read and write it.
std::FILE* OpenInputFile(const char* path, PathEncoding encoding = PathEncoding::Ansi);

// Creates or empties a file for writing; null when that fails, with errno
// saying why.
std::FILE* OpenOutputFile(const char* path, PathEncoding encoding = PathEncoding::Ansi);

// True when path names the file that is already open as `open` (also
// through another spelling or a link). False when path names no file.
bool IsSameFile(std::FILE* open, const char* path, PathEncoding encoding = PathEncoding::Ansi);

// Removes the file at path; false when that fails.
bool RemoveFile(const char* path, PathEncoding encoding = PathEncoding::Ansi);

} // namespace qrvl

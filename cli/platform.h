// What the tool needs from the system beyond standard C++. On Windows its
// command line and file names are UTF-8 inside the tool: read from the wide
// command line, and turned into the system's wide names only where a file
// is named (std::filesystem would read a narrow string in the process's
// code page). Elsewhere strings are the system's bytes, unchanged.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qrvl::cli {

// The path a UTF-8 string names, and a path as UTF-8.
std::filesystem::path PathOf(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

// The system's words for an errno value, or for an error code of
// std::filesystem: "No such file or directory"; empty for none.
std::string ErrorText(int error);
std::string ErrorText(const std::error_code& error);

// Writes a message (UTF-8 on Windows) to stream and flushes it. A Windows
// console would read the bytes in its own code page, which is seldom UTF-8,
// so a console gets the text through the wide console call; files, pipes
// and other systems get the bytes. False when the write failed.
bool WriteText(std::FILE* stream, std::string_view text);

} // namespace qrvl::cli

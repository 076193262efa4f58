// What the tool needs from the system beyond standard C++. On Windows its
// command line and file names are UTF-8 inside the tool: read from the wide
// command line, and turned into the system's wide names only where a file
// is named (std::filesystem would read a narrow string in the process's
// code page). Elsewhere strings are the system's bytes, unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qrvl::cli {

// The path a UTF-8 string names, and a path as UTF-8.
std::filesystem::path PathOf(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

} // namespace qrvl::cli

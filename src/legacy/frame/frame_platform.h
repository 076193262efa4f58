// The few platform calls of the library frame: kernel32 GetVersion and
// GetModuleFileNameA and user32 MessageBoxA on Windows, a stand-in elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvl {

std::uint32_t PlatformVersion();

// The path of the process's executable, always NUL-terminated (empty when
// it cannot be had); cut short when it does not fit.
void PlatformExecutablePath(char* path, std::size_t size);

// A message box with no owner window.
void PlatformMessageBox(const char* text, const char* caption);

} // namespace qrvl

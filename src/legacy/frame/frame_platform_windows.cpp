/*
 * Forwards the frame's platform calls to the Windows API, using the ANSI variants for text.
 */
#include "legacy/frame/frame_platform.h"

#include <windows.h>

namespace qrvl {

std::uint32_t PlatformVersion() { return static_cast<std::uint32_t>(GetVersion()); }

void PlatformExecutablePath(char* path, std::size_t size) {
    if (size == 0) return;
    // Returns 0 on failure, which makes the path empty, and size when the path was cut short.
    DWORD n = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(size));
    // Older systems leave a cut-short path unterminated.
    path[n < size ? n : size - 1] = '\0';
}

void PlatformMessageBox(const char* text, const char* caption) { (void)MessageBoxA(nullptr, text, caption, MB_OK); }

} // namespace qrvl

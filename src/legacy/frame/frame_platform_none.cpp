// Stand-in where there is no Windows: an NT-family version, the path of
// /proc/self/exe, and the message on standard error.
#include "legacy/frame/frame_platform.h"

#include <unistd.h>
#include <cstdio>

namespace qrvl {

std::uint32_t PlatformVersion() { return 0; }

void PlatformExecutablePath(char* path, std::size_t size) {
    if (size == 0) return;
    ssize_t n = readlink("/proc/self/exe", path, size - 1);
    path[n > 0 ? static_cast<std::size_t>(n) : 0] = '\0';
}

void PlatformMessageBox(const char* text, const char* caption) { std::fprintf(stderr, "%s: %s\n", caption, text); }

} // namespace qrvl

/*
 * Picks the text and the caption of the refusal message box and shows it; the caption points into
 * ShowRefusal's local path buffer.
 */
#include "legacy/frame/refusal.h"

#include <cstring>

#include "legacy/frame/frame_platform.h"

namespace qrvl {

const char* RefusalText(std::uint32_t version) {
    if ((version & 0x80000000u) == 0) return "Nonshared DATA segment required";
    return "Cannot run multiple instances of a DLL under WIN32s";
}

const char* RefusalCaption(const char* path) {
    if (path == nullptr) return "";
    // The backslash is tried first: "C:\A\HOST.EXE" gives "HOST.EXE", and only "C:HOST.EXE"
    // reaches the colon.
    if (const char* slash = std::strrchr(path, '\\')) return slash + 1;
    if (const char* colon = std::strrchr(path, ':')) return colon + 1;
    return path;
}

void ShowRefusal() {
    char path[1024];
    PlatformExecutablePath(path, sizeof path);
    PlatformMessageBox(RefusalText(PlatformVersion()), RefusalCaption(path));
}

} // namespace qrvl

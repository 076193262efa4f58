#include "textio/file_open.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace qrvl {

std::FILE* OpenInputFile(const char* path) {
    if (path == nullptr) return nullptr;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return nullptr;
#ifndef _WIN32
    // POSIX opens a directory for reading; it cannot be read as a file.
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
#endif
    return f;
}

std::FILE* OpenOutputFile(const char* path) {
    if (path == nullptr) return nullptr;
    return std::fopen(path, "wb");
}

#ifdef _WIN32
namespace {
bool FileIdOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0;
}
} // namespace

bool IsSameFile(std::FILE* open, const char* path) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!FileIdOf(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open))), a)) return false;
    HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    bool same = FileIdOf(other, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}
#else
bool IsSameFile(std::FILE* open, const char* path) {
    struct stat a {
    }, b{};
    if (fstat(fileno(open), &a) != 0 || stat(path, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

} // namespace qrvl

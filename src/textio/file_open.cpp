#include "textio/file_open.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <string>
#endif

namespace qrvl {

#ifdef _WIN32
namespace {

// The system's wide form of a UTF-8 path; empty for bytes that are not
// UTF-8 (no file is named by them). A path too long for the plain form
// (MAX_PATH, less room for a file name in a folder's case) becomes
// \\?\C:\... or \\?\UNC\server\share\..., which must be absolute and use
// backslashes only: GetFullPathNameW makes it so.
std::wstring WidePath(const char* path) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n - 1));
    constexpr std::size_t PlainLimit = MAX_PATH - 12;
    if (wide.size() < PlainLimit || wide.starts_with(L"\\\\?\\")) return wide;
    DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) return wide;
    std::wstring full(need, L'\0');
    DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need) return wide;
    full.resize(got);
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::FILE* OpenWide(const char* path, const wchar_t* mode) {
    std::wstring wide = WidePath(path);
    if (wide.empty()) {
        errno = ENOENT; // bytes that are not UTF-8 name no file
        return nullptr;
    }
    return _wfopen(wide.c_str(), mode);
}

bool FileIdOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0;
}

} // namespace
#endif

std::FILE* OpenInputFile(const char* path, PathEncoding encoding) {
    if (path == nullptr) return nullptr;
#ifdef _WIN32
    std::FILE* f = encoding == PathEncoding::Utf8 ? OpenWide(path, L"rb") : std::fopen(path, "rb");
#else
    (void)encoding;
    std::FILE* f = std::fopen(path, "rb");
#endif
    if (f == nullptr) return nullptr;
#ifndef _WIN32
    // POSIX opens a directory for reading; it cannot be read as a file.
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : errno; // why, for the caller to tell
        std::fclose(f);
        errno = error;
        return nullptr;
    }
#endif
    return f;
}

std::FILE* OpenOutputFile(const char* path, PathEncoding encoding) {
    if (path == nullptr) return nullptr;
#ifdef _WIN32
    if (encoding == PathEncoding::Utf8) return OpenWide(path, L"wb");
#else
    (void)encoding;
#endif
    return std::fopen(path, "wb");
}

bool RemoveFile(const char* path, PathEncoding encoding) {
    if (path == nullptr) return false;
#ifdef _WIN32
    if (encoding == PathEncoding::Utf8) {
        std::wstring wide = WidePath(path);
        return !wide.empty() && _wremove(wide.c_str()) == 0;
    }
#else
    (void)encoding;
#endif
    return std::remove(path) == 0;
}

#ifdef _WIN32
bool IsSameFile(std::FILE* open, const char* path, PathEncoding encoding) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!FileIdOf(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open))), a)) return false;
    constexpr DWORD Share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE other = INVALID_HANDLE_VALUE;
    if (encoding == PathEncoding::Utf8) {
        std::wstring wide = WidePath(path);
        if (wide.empty()) return false;
        other = CreateFileW(wide.c_str(), 0, Share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    } else {
        other = CreateFileA(path, 0, Share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }
    if (other == INVALID_HANDLE_VALUE) return false;
    bool same = FileIdOf(other, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}
#else
bool IsSameFile(std::FILE* open, const char* path, PathEncoding encoding) {
    (void)encoding;
    struct stat a {
    }, b{};
    if (fstat(fileno(open), &a) != 0 || stat(path, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

} // namespace qrvl

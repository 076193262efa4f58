#include "platform.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <climits>
#endif

namespace qrvl::cli {

namespace {

bool WriteBytes(std::FILE* stream, std::string_view text) {
    bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

} // namespace

std::string ErrorText(int error) { return error == 0 ? std::string() : std::generic_category().message(error); }

// A Windows error keeps its own words only when it has no errno twin.
std::string ErrorText(const std::error_code& error) {
    return !error ? std::string() : error.default_error_condition().message();
}

#ifdef _WIN32
std::filesystem::path PathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Of(const std::filesystem::path& path) {
    std::u8string u = path.u8string();
    return {reinterpret_cast<const char*>(u.data()), u.size()};
}

bool WriteText(std::FILE* stream, std::string_view text) {
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0 || text.size() > INT_MAX / 2)
        return WriteBytes(stream, text);
    // A console: LF becomes CR LF, as a text stream would write it.
    std::string lines;
    for (char c : text) {
        if (c == '\n') lines.push_back('\r');
        lines.push_back(c);
    }
    int size = static_cast<int>(lines.size());
    int n = MultiByteToWideChar(CP_UTF8, 0, lines.data(), size, nullptr, 0);
    if (n <= 0) return WriteBytes(stream, text);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, lines.data(), size, wide.data(), n);
    std::fflush(stream); // what the C runtime still holds comes first
    for (std::size_t at = 0; at < wide.size();) {
        DWORD put = 0;
        DWORD chunk = static_cast<DWORD>(wide.size() - at < 8192 ? wide.size() - at : 8192);
        if (WriteConsoleW(handle, wide.data() + at, chunk, &put, nullptr) == 0 || put == 0) return false;
        at += put;
    }
    return true;
}
#else
std::filesystem::path PathOf(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string Utf8Of(const std::filesystem::path& path) { return path.string(); }

bool WriteText(std::FILE* stream, std::string_view text) { return WriteBytes(stream, text); }
#endif

} // namespace qrvl::cli

// Helpers shared by the tests.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "legacy/converter/driver.h"
#include "legacy/converter/status.h"

namespace qrvl::test {

struct Converted {
    ConvertStatus status;
    std::string html;
};

inline Converted Convert(std::string_view rtf, std::size_t chunkLimit = 0) {
    Converted c{ConvertStatus::Ok, {}};
    c.status = ConvertMemory(rtf.data(), rtf.size(), c.html, chunkLimit);
    return c;
}

// Every LF becomes CR LF, as the output stream writes it.
inline std::string Crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// Runs work in a child process and gives back its result (0 to 255), or -1
// when the child did not exit normally. When the tests run as root, the
// child first becomes the unprivileged user "nobody" (uid and gid 65534):
// root writes through permission bits, so only that shows what an ordinary
// user meets. Give the child paths that "nobody" can reach. On Windows,
// where the read-only attribute binds every user, work runs in place.
int RunUnprivileged(int (*work)(const void* arg), const void* arg);

// A fresh empty folder under the system's temporary folder, removed when
// the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace qrvl::test

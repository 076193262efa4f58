/*
 * Gives the tests whole-file reading and writing in binary mode, a child process without root's
 * rights, and a temporary folder tied to an object's life. File and folder helpers report failure
 * by throwing, while the child runner returns -1.
 */
#include "test_support.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qrvl::test {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#ifndef _WIN32
int RunUnprivileged(int (*work)(const void* arg), const void* arg) {
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        constexpr uid_t Nobody = 65534;
        // Groups and gid must go before the uid, since setuid gives up the right to change them. A
        // failed step exits with 255, which a caller can't tell from work returning 255.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)) _exit(255);
        // Only the low eight bits survive, so 256 comes back as 0. _exit skips the exit handlers
        // inherited from the parent.
        _exit(work(arg) & 0xFF);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
#else
int RunUnprivileged(int (*work)(const void* arg), const void* arg) { return work(arg) & 0xFF; }
#endif

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("qrvl-test-" + std::to_string(rd()));
        // False means the name already exists, so another run's folder is never adopted and a new
        // number is tried.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away the owner's rights on the folder, which would block its removal.
    // The error_code forms keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

} // namespace qrvl::test

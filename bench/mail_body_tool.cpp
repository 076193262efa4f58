// The mail path alone as a program, for whole-process comparisons:
//
//   qrvl_mail_body [--raw-html | --text] [--remote-images] FILE
//
// reads FILE (RTF wrapping HTML or text, compressed or not) and writes the
// page, the raw HTML or the text to stdout. Exits 1 for a body that does
// not wrap HTML or text, 2 for a refused or unreadable input.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mail/mail_body.h"

namespace {

int WriteOut(const char* data, std::size_t size, void*) { return std::fwrite(data, 1, size, stdout) == size ? 0 : 1; }

} // namespace

int main(int argc, char** argv) {
    qrvl::mail::MailOptions options;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raw-html") == 0)
            options.rawHtml = true;
        else if (std::strcmp(argv[i], "--text") == 0)
            options.text = true;
        else if (std::strcmp(argv[i], "--remote-images") == 0)
            options.remoteImages = true;
        else
            path = argv[i];
    }
    if (path == nullptr) {
        std::fprintf(stderr, "usage: qrvl_mail_body [--raw-html | --text] [--remote-images] FILE\n");
        return 2;
    }
    // The file mapped whole, its pages read in at once.
    int fd = open(path, O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::perror(path);
        return 2;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    const unsigned char* bytes = nullptr;
    void* mapped = MAP_FAILED;
    if (size != 0) {
        mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped == MAP_FAILED) {
            std::perror(path);
            return 2;
        }
        bytes = static_cast<const unsigned char*>(mapped);
    }
    static const unsigned char empty = 0;
    std::string_view data(reinterpret_cast<const char*>(bytes != nullptr ? bytes : &empty), size);
    qrvl::mail::PreparedInput p;
    int status = qrvl::mail::PrepareInput(p, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                                          nullptr, false);
    if (status != 0) {
        std::fprintf(stderr, "qrvl_mail_body: %s: %s\n", path, p.message ? p.message : "refused");
        return 2;
    }
    if (p.form == qrvl::mail::BodyForm::Rtf) {
        std::fprintf(stderr, "qrvl_mail_body: %s: no wrapped HTML or text\n", path);
        return 1;
    }
    qrvl::mail::FaultLog faults;
    status = qrvl::mail::ConvertMailBody(p, options, WriteOut, nullptr, faults);
    return status == 0 ? 0 : 2;
}

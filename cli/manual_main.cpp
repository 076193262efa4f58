// qrvl_manual TEMPLATE PAGE: writes the manual page made of TEMPLATE and
// the option tables (run by the build).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "manual.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: qrvl_manual TEMPLATE PAGE\n", stderr);
        return 64;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in) {
        std::fprintf(stderr, "qrvl_manual: %s cannot be read\n", argv[1]);
        return 1;
    }
    std::string made = qrvl::cli::ManualPage(page);
    if (made.empty()) {
        std::fprintf(stderr, "qrvl_manual: %s lacks @CONVERT_SYNOPSIS@ or @CONVERT_OPTIONS@\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << made;
    out.close();
    if (!out) {
        std::fprintf(stderr, "qrvl_manual: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}

// qrvl: command-line front end of the qrvl0032 library.
#include <cstdio>
#include <string>

#include "convert_command.h"
#include "lines_command.h"
#include "open_command.h"
#include "usage.h"

using namespace qrvl::cli;

int main(int argc, char** argv) {
    if (argc < 2) return UsageError("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(Help, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("qrvl %s\n", QRVL_VERSION);
        return 0;
    }
    if (command == "convert") return RunConvert(argc, argv);
    if (command == "open") return RunOpen(argc, argv);
    if (command == "lines") return RunLines(argc, argv);
    return UsageError(("unknown command '" + command + "'").c_str());
}

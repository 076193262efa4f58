// qrvl: command-line front end of the qrvl0032 library.
#include <cstdio>
#include <string>
#include <string_view>

#include "convert_command.h"
#include "lines_command.h"
#include "main.h"
#include "open_command.h"
#include "usage.h"

using namespace qrvl::cli;

namespace {

int RunHelp(int, char**) { return PrintHelp("qrvl"); }

int RunVersion(int, char**) {
    std::printf("qrvl %s\n", QRVL_VERSION);
    return ExitOk;
}

// argv[1] picks the row; each command reads argv[2..] itself.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

constexpr Command Commands[] = {
    {"convert", RunConvert}, {"open", RunOpen}, {"lines", RunLines},
    {"--help", RunHelp},     {"-h", RunHelp},   {"--version", RunVersion},
};

} // namespace

int qrvl::cli::Main(int argc, char** argv) {
    if (argc < 2) return UsageError("no command given");
    std::string_view name = argv[1];
    for (const auto& command : Commands)
        if (name == command.name) return command.run(argc, argv);
    std::string what = "unknown command '";
    what.append(name).append("'");
    return UsageError(what.c_str());
}

#ifndef _WIN32
// On Windows the entry is wmain (main_windows.cpp).
int main(int argc, char** argv) { return qrvl::cli::Main(argc, argv); }
#endif

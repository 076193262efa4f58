// qrvl: command-line front end of the qrvl0032 library.
#include <cstdio>
#include <cstring>
#include <string>

#include "converter/driver.h"
#include "converter/status.h"

namespace {

constexpr int ExitUsage = 64;

const char* const Usage =
    "usage: qrvl convert INPUT.rtf [OUTPUT.html]\n"
    "       qrvl --help | --version\n";

const char* const Help =
    "qrvl converts RTF documents into HTML pages.\n"
    "\n"
    "  qrvl convert INPUT.rtf [OUTPUT.html]\n"
    "      Convert INPUT; the default output is INPUT's name with .html.\n"
    "  qrvl --help      Show this text.\n"
    "  qrvl --version   Show the version.\n"
    "\n"
    "Exit status: the conversion status (0 Ok, 1 StackUnderflow,\n"
    "2 StackOverflow, 3 UnmatchedBrace, 4 InvalidHex, 5 BadTable,\n"
    "6 BadReaderMode, 7 EndOfFile, 8 InputOpenFailed, 9 OutputOpenFailed),\n"
    "or 64 for a command line it cannot use.\n";

// The input's name with its extension (if any) replaced by ".html".
std::string DefaultOutput(const std::string& input) {
    std::size_t slash = input.find_last_of("/\\");
    std::size_t dot = input.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) return input.substr(0, dot) + ".html";
    return input + ".html";
}

int UsageError(const char* what) {
    std::fprintf(stderr, "qrvl: %s\n%s", what, Usage);
    return ExitUsage;
}

int Convert(int argc, char** argv) {
    if (argc < 3) return UsageError("convert needs an input file");
    if (argc > 4) return UsageError("convert takes one input and at most one output");
    std::string input = argv[2];
    std::string output = argc == 4 ? argv[3] : DefaultOutput(input);
    auto status = qrvl::ConvertFiles(input.c_str(), output.c_str());
    if (status != qrvl::ConvertStatus::Ok) {
        std::fprintf(stderr, "qrvl: %s: %s: %s\n", input.c_str(), qrvl::StatusName(status), qrvl::StatusText(status));
    }
    return static_cast<int>(status);
}

} // namespace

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
    if (command == "convert") return Convert(argc, argv);
    return UsageError(("unknown command '" + command + "'").c_str());
}

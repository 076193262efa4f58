// qrvl: command-line front end of the qrvl0032 library.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/file_url.h"
#include "browser/open_in_browser.h"
#include "converter/driver.h"
#include "converter/status.h"

namespace {

constexpr int ExitUsage = 64;

const char* const Usage =
    "usage: qrvl convert INPUT.rtf [OUTPUT.html]\n"
    "       qrvl open PATH\n"
    "       qrvl --help | --version\n";

const char* const Help =
    "qrvl converts RTF documents into HTML pages.\n"
    "\n"
    "  qrvl convert INPUT.rtf [OUTPUT.html]\n"
    "      Convert INPUT; the default output is INPUT's name with .html.\n"
    "  qrvl open PATH\n"
    "      Ask the running browser (DDE service NETSCAPE) to open PATH as a\n"
    "      file:/// URL, then to come to the front. Each request that goes out\n"
    "      prints one line: empty when DDE reported no error, else the error's\n"
    "      name (NO_CONV_ESTABLISHED: no browser answered). Exit status 0.\n"
    "  qrvl --help      Show this text.\n"
    "  qrvl --version   Show the version.\n"
    "\n"
    "Exit status of convert: the conversion status (0 Ok, 1 StackUnderflow,\n"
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

int Open(int argc, char** argv) {
    if (argc != 3) return UsageError("open takes one path");
    std::printf("qrvl: asking the browser to open %s\n", qrvl::BuildFileUrl(argv[2]).c_str());
    std::fflush(stdout);
    qrvl::OpenInBrowser(argv[2]);
    return 0;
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
    if (command == "open") return Open(argc, argv);
    return UsageError(("unknown command '" + command + "'").c_str());
}

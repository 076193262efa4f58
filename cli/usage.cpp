#include "usage.h"

#include <cstdio>

#include "convert_options.h"
#include "lines_command.h"

namespace qrvl::cli {

namespace {

std::string Number(int n) { return std::to_string(n); }

} // namespace

std::string HelpText() {
    return "qrvl converts RTF documents into HTML pages.\n"
           "\n"
           "  qrvl convert INPUT.rtf [OUTPUT.html]\n"
           "      Convert one file; the default output is INPUT's name with .html.\n"
           "      A second name is the output when it ends in .html or .htm and is\n"
           "      not an existing folder.\n"
           "  qrvl convert [options] INPUT...\n"
           "      Convert every INPUT, each to its name with .html, and go on past\n"
           "      a file that fails. Options:\n" +
           OptionHelp(ConvertOptionTable, 8, 30) +
           "  qrvl open PATH\n"
           "      Ask the running browser (DDE service NETSCAPE) to open PATH as a\n"
           "      file:/// URL, then to come to the front. Each request that goes out\n"
           "      prints one line: empty when DDE reported no error, else the error's\n"
           "      name (NO_CONV_ESTABLISHED: no browser answered). Exit status " +
           Number(ExitOk) +
           ".\n"
           "  qrvl lines FILE [--size N]\n"
           "      Print FILE as the line reader hands it to a host: each call's text\n"
           "      on a line of its own, CRs dropped, ending at the first byte 26. A\n"
           "      line longer than N - 1 characters (default " +
           Number(DefaultLineSize - 1) +
           ") comes in pieces.\n"
           "  qrvl --help      Show this text.\n"
           "  qrvl --version   Show the version.\n"
           "\n"
           "Exit status of convert: the conversion status of the first input that\n"
           "failed, in command-line order, or 0 when all converted (0 Ok,\n"
           "1 StackUnderflow, 2 StackOverflow, 3 UnmatchedBrace, 4 InvalidHex,\n"
           "5 BadTable, 6 BadReaderMode, 7 EndOfFile, 8 InputOpenFailed,\n"
           "9 OutputOpenFailed); " +
           Number(ExitCrashed) + " when a conversion process died; " + Number(ExitUsage) +
           " for a\n"
           "command line it cannot use. lines exits " +
           Number(ExitFor(ConvertStatus::InputOpenFailed)) +
           " when FILE cannot be read\n"
           "and " +
           Number(ExitIoError) + " when its output cannot be written.\n";
}

int UsageError(const char* what) {
    // One line, as for every other failure: scripts read stderr line by line.
    std::fprintf(stderr, "qrvl: %s (see 'qrvl --help')\n", what);
    return ExitUsage;
}

} // namespace qrvl::cli

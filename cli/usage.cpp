#include "usage.h"

#include <cstdio>
#include <string>

#include "convert_options.h"
#include "lines_command.h"
#include "platform.h"

namespace qrvl::cli {

namespace {

std::string Number(int n) { return std::to_string(n); }

// "1 StackUnderflow, 2 StackOverflow, ..." for every status after Ok, in
// lines of at most width characters that start with indent spaces.
std::string StatusList(int indent, std::size_t width) {
    std::string text, line(static_cast<std::size_t>(indent), ' ');
    for (int s = 1; s <= LastStatus; ++s) {
        std::string item = Number(s) + " " + qrvl_status_name(s) + (s < LastStatus ? "," : ".");
        if (line.size() > static_cast<std::size_t>(indent) && line.size() + 1 + item.size() > width) {
            text += line + "\n";
            line.assign(static_cast<std::size_t>(indent), ' ');
        }
        if (line.size() > static_cast<std::size_t>(indent)) line += " ";
        line += item;
    }
    return text + line + "\n";
}

// The blocks of the help text, one per command.
std::string ConvertHelp() {
    return "  qrvl convert INPUT [OUTPUT]\n"
           "      Convert one file; the default output is INPUT's name with .html\n"
           "      (.txt with --to text, .md with --to markdown). A second name is\n"
           "      the output when it ends in .html or .htm (.txt, .md), or is - for\n"
           "      standard output, and is not an existing folder. INPUT - reads\n"
           "      standard input and writes standard output; a file named - is ./-.\n"
           "  qrvl convert [options] INPUT...\n"
           "      Convert every INPUT, each to its name with .html, and go on past\n"
           "      a file that fails. A fault in the RTF is repaired and reported in\n"
           "      one warning line. Options:\n" +
           OptionHelp(ConvertOptionTable, 8, 30) +
           "      --profile legacy takes none of the options from --to text to\n"
           "      --remote-images.\n";
}

std::string OpenHelp() {
    return "  qrvl open PATH\n"
           "      Ask the running browser (DDE service NETSCAPE) to open PATH as a\n"
           "      file:/// URL, then to come to the front. Each request that goes out\n"
           "      prints one line: empty when DDE reported no error, else the error's\n"
           "      name (NO_CONV_ESTABLISHED: no browser answered). Exit status " +
           Number(ExitOk) + ".\n";
}

std::string LinesHelp() {
    return "  qrvl lines FILE [--size N]\n"
           "      Print FILE as the line reader hands it to a host: each call's text\n"
           "      on a line of its own, CRs dropped, ending at the first byte 26. A\n"
           "      line longer than N - 1 characters (default " +
           Number(DefaultLineSize - 1) + ") comes in pieces.\n";
}

std::string ConvertExitStatus() {
    return "Exit status of convert: 0 when every input converted (also with\n"
           "repaired faults); otherwise the status of the first input that\n"
           "failed, in command-line order:\n" +
           StatusList(2, 72) + "  " + Number(ExitCrashed) + " when a conversion process died; " + Number(ExitUsage) +
           " for a command line it\n"
           "  cannot use.";
}

std::string LinesExitStatus() {
    return "lines exits " + Number(ExitFor(QRVL_INPUT_OPEN_FAILED)) + " when FILE cannot be read and " +
           Number(ExitIoError) + " when\n  its output cannot be written.\n";
}

} // namespace

std::string HelpText() {
    return "qrvl converts RTF documents into HTML pages, text or Markdown.\n"
           "\n" +
           ConvertHelp() + OpenHelp() + LinesHelp() +
           "  qrvl --help      Show this text; qrvl COMMAND --help shows one command's.\n"
           "  qrvl --version   Show the version.\n"
           "\n" +
           ConvertExitStatus() + " " + LinesExitStatus();
}

std::string CommandHelpText(std::string_view command) {
    if (command == "convert") return ConvertHelp() + "\n" + ConvertExitStatus() + "\n";
    if (command == "open") return OpenHelp();
    if (command == "lines")
        return LinesHelp() + "\nExit status: " + Number(ExitOk) + "; " + Number(ExitFor(QRVL_INPUT_OPEN_FAILED)) +
               " when FILE cannot be read, " + Number(ExitIoError) + " when the output cannot be written.\n";
    return HelpText();
}

int PrintHelp(std::string_view command) {
    std::fputs(CommandHelpText(command).c_str(), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? ExitOk : ExitIoError;
}

int UsageError(const char* what) {
    // One line, as for every other failure: scripts read stderr line by line.
    WriteText(stderr, std::string("qrvl: ") + what + " (see 'qrvl --help')\n");
    return ExitUsage;
}

} // namespace qrvl::cli

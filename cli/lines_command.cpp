#include "lines_command.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "exit_status.h"
#include "legacy/linereader/line_stream.h"
#include "options.h"
#include "platform.h"
#include "textio/file_open.h"
#include "usage.h"

namespace qrvl::cli {

namespace {

enum LinesOptionId : int { Size };

// --size is described in the help text's prose.
constexpr OptionSpec Rows[] = {
    {.longName = "size", .id = Size, .value = OptionValue::Number, .valueName = "N", .low = 2, .high = MaxLineSize},
};

} // namespace

const OptionTable LinesOptionTable = Rows;

int RunLines(int argc, char** argv) {
    const char* path = nullptr;
    int size = DefaultLineSize;
    bool help = false;
    auto error = ParseOptions(argc, argv, 2, LinesOptionTable, [&](int id, const OptionArg& arg) -> std::string {
        switch (id) {
        case OperandId:
            if (path != nullptr) return "lines takes one file";
            path = arg.text.data(); // an argv string: zero-terminated
            break;
        case Size: size = arg.number; break;
        case HelpId: help = true; break;
        default: break;
        }
        return {};
    });
    if (!error.empty()) return UsageError(error.c_str());
    if (help) return PrintHelp("lines");
    if (path == nullptr) return UsageError("lines needs a file");

    // The line reader reads a file it cannot open as empty; a user asking
    // for the file's lines wants to hear about it instead.
    if (std::FILE* probe = OpenInputFile(path, PathEncoding::Utf8)) {
        std::fclose(probe);
    } else {
        std::string why = ErrorText(errno);
        WriteText(stderr, std::string("qrvl: ") + path + ": " + qrvl_status_name(QRVL_INPUT_OPEN_FAILED) + ": " +
                              qrvl_status_text(QRVL_INPUT_OPEN_FAILED) + ": " + why + "\n");
        return ExitFor(QRVL_INPUT_OPEN_FAILED);
    }
    LineStream* stream = OpenLineStream(path, PathEncoding::Utf8);
    if (stream == nullptr) {
        WriteText(stderr, std::string("qrvl: ") + path + ": out of memory\n");
        return ExitFor(QRVL_STACK_OVERFLOW);
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    while (ReadLine(stream, buffer.data(), size) > 0) {
        std::fputs(buffer.data(), stdout);
        std::fputc('\n', stdout);
    }
    CloseLineStream(stream);
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return ExitOk;
    std::fputs("qrvl: cannot write to standard output\n", stderr);
    return ExitIoError;
}

} // namespace qrvl::cli

#include "lines_command.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "converter/status.h"
#include "linereader/line_stream.h"
#include "number_arg.h"
#include "textio/file_open.h"
#include "usage.h"

namespace qrvl::cli {

int RunLines(int argc, char** argv) {
    const char* path = nullptr;
    int size = DefaultLineSize;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        if (arg == "--size" && i + 1 < argc) {
            value = argv[++i];
        } else if (arg.substr(0, 7) == "--size=") {
            value = arg.substr(7);
        } else if (arg == "--size") {
            return UsageError("--size needs a number from 2 to 1048576");
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return UsageError(("unknown option '" + std::string(arg) + "'").c_str());
        } else if (path == nullptr) {
            path = argv[i];
            continue;
        } else {
            return UsageError("lines takes one file");
        }
        if (!ParseNumberArg(value, 2, MaxLineSize, size)) return UsageError("--size needs a number from 2 to 1048576");
    }
    if (path == nullptr) return UsageError("lines needs a file");

    // The line reader reads a file it cannot open as empty; a user asking
    // for the file's lines wants to hear about it instead.
    if (std::FILE* probe = OpenInputFile(path)) {
        std::fclose(probe);
    } else {
        std::fprintf(stderr, "qrvl: %s: %s: %s\n", path, StatusName(ConvertStatus::InputOpenFailed),
                     StatusText(ConvertStatus::InputOpenFailed));
        return static_cast<int>(ConvertStatus::InputOpenFailed);
    }
    LineStream* stream = OpenLineStream(path);
    if (stream == nullptr) {
        std::fprintf(stderr, "qrvl: %s: out of memory\n", path);
        return static_cast<int>(ConvertStatus::StackOverflow);
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    while (ReadLine(stream, buffer.data(), size) > 0) {
        std::fputs(buffer.data(), stdout);
        std::fputc('\n', stdout);
    }
    CloseLineStream(stream);
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    std::fputs("qrvl: cannot write to standard output\n", stderr);
    return 74; // BSD's EX_IOERR
}

} // namespace qrvl::cli

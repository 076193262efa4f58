#include "convert_options.h"

#include <string_view>

#include "number_arg.h"

namespace qrvl::cli {

std::string ParseConvertOptions(int argc, char** argv, int first, ConvertOptions& options) {
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The value of -o/-j: "-oDIR", "--output-dir=DIR" or the next argument.
        auto value = [&](std::string_view shortName, std::string_view longName, std::string_view& out) -> int {
            if (arg == shortName || arg == longName) {
                if (i + 1 >= argc) return -1;
                out = argv[++i];
                return 1;
            }
            if (arg.size() > 2 && arg.substr(0, 2) == shortName && arg[1] != '-') {
                out = arg.substr(2);
                return 1;
            }
            if (arg.size() > longName.size() && arg.substr(0, longName.size()) == longName &&
                arg[longName.size()] == '=') {
                out = arg.substr(longName.size() + 1);
                return 1;
            }
            return 0;
        };
        std::string_view v;
        if (arg == "-r" || arg == "--recursive") {
            options.recursive = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (int got = value("-o", "--output-dir", v); got != 0) {
            if (got < 0 || v.empty()) return "-o needs a folder";
            options.outputDir = v;
        } else if (int gotJobs = value("-j", "--jobs", v); gotJobs != 0) {
            if (gotJobs < 0 || !ParseNumberArg(v, 1, MaxJobs, options.jobs)) return "-j needs a number from 1 to 256";
        } else {
            return "unknown option '" + std::string(arg) + "'";
        }
    }
    return {};
}

} // namespace qrvl::cli

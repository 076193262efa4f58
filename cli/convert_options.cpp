#include "convert_options.h"

namespace qrvl::cli {

namespace {

enum ConvertOptionId : int { OutputDir, Recursive, Jobs, Quiet };

// clang-format off
constexpr OptionSpec Rows[] = {
    {.shortName = 'o', .longName = "output-dir", .id = OutputDir, .value = OptionValue::Text,   .valueName = "DIR", .needs = "a folder", .help = "write the pages into DIR (made if missing)"},
    {.shortName = 'r', .longName = "recursive",  .id = Recursive,                                                                        .help = "an INPUT folder gives every .rtf file under it"},
    {.shortName = 'j', .longName = "jobs",       .id = Jobs,      .value = OptionValue::Number, .valueName = "N",   .low = 1, .high = MaxJobs, .help = "convert N files at a time (separate processes)"},
    {.shortName = 'q', .longName = "quiet",      .id = Quiet,                                                                            .help = "no progress line and no summary, errors only"},
};
// clang-format on

} // namespace

const OptionTable ConvertOptionTable = Rows;

std::string ParseConvertOptions(int argc, char** argv, int first, ConvertOptions& options) {
    return ParseOptions(argc, argv, first, ConvertOptionTable, [&](int id, const OptionArg& arg) -> std::string {
        switch (id) {
        case OperandId: options.operands.emplace_back(arg.text); break;
        case OutputDir: options.outputDir = arg.text; break;
        case Recursive: options.recursive = true; break;
        case Jobs: options.jobs = arg.number; break;
        case Quiet: options.quiet = true; break;
        default: break;
        }
        return {};
    });
}

} // namespace qrvl::cli

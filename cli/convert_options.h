// The command line of `qrvl convert`.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace qrvl::cli {

struct ConvertOptions {
    std::vector<std::string> operands; // inputs, and maybe the output of the two-name form
    std::string outputDir;             // -o DIR; empty when not given
    bool recursive = false;            // -r
    bool quiet = false;                // -q
    int jobs = 1;                      // -j N
};

inline constexpr int MaxJobs = 256;

// The options of `qrvl convert`, in the order of its help text.
extern const OptionTable ConvertOptionTable;

// Reads argv[first..argc) into options (see ParseOptions). Returns an
// empty text, or what is wrong with the command line.
std::string ParseConvertOptions(int argc, char** argv, int first, ConvertOptions& options);

} // namespace qrvl::cli

// The command line of `qrvl convert`.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "qrvl.h"

namespace qrvl::cli {

struct ConvertOptions {
    std::vector<std::string> operands; // inputs, and maybe the output of the two-name form
    std::string outputDir;             // -o DIR; empty when not given
    std::string imagesDir;             // --images DIR: pictures as files; empty: data: URIs in the page
    std::string reportFile;            // --report FILE: one JSON line per input; empty: none
    bool recursive = false;            // -r
    bool quiet = false;                // -q
    int jobs = 1;                      // -j N
    int profile = QRVL_PROFILE_HTML5;  // --profile
    int format = QRVL_FORMAT_HTML;     // --to
    unsigned flags = 0;                // QRVL_FLAG_... of --fragment, --strict, ...
    std::string html5Only;             // an option given that only the html5 profile has ("--strict")
    bool help = false;                 // -h, --help: the command's help instead of a conversion
};

inline constexpr int MaxJobs = 256;

// The options of `qrvl convert`, in the order of its help text.
extern const OptionTable ConvertOptionTable;

// Reads argv[first..argc) into options (see ParseOptions). Returns an
// empty text, or what is wrong with the command line, such as an html5
// option with --profile legacy.
std::string ParseConvertOptions(int argc, char** argv, int first, ConvertOptions& options);

// The library's options record for a conversion with these options.
qrvl_options LibraryOptions(const ConvertOptions& options);

// ".html", ".txt" for --to text, ".md" for --to markdown: the extension of
// default output names.
const char* OutputExtension(int format);

} // namespace qrvl::cli

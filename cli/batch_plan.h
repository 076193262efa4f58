// Which files `qrvl convert` converts, and where each output goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert_options.h"

namespace qrvl::cli {

// The name that stands for standard input (as an input) or standard output
// (as the output of the two-name form). A file of that name is "./-".
inline constexpr const char* StandardStream = "-";

struct PlannedFile {
    std::string input;       // a path, or "-" for standard input
    std::string output;      // a path, or "-" for standard output
    std::uintmax_t size = 0; // bytes of the input, for the progress line
    int refused = QRVL_OK;   // not QRVL_OK: fails with this status without converting
    std::string reason;      // why it was refused
    std::string images;      // --images: the path its pictures' names start with; empty: none
};

struct BatchPlan {
    std::vector<PlannedFile> files;
    bool batch = false; // many inputs or a folder with -r: progress line and summary
    std::string notice; // a warning line about how the command line was read; empty: none
};

// The input's name with its extension (if any) replaced by extension.
std::string DefaultOutput(const std::string& input, const char* extension = ".html");

// True when name ends in .html or .htm, in any case.
bool HasPageExtension(const std::string& name);

// True when name ends in the extension of format's outputs (.html or .htm;
// .txt), in any case.
bool HasOutputExtension(const std::string& name, int format);

// Builds the list of conversions. The two-name form `qrvl convert IN OUT`
// applies when there are exactly two operands, no -o and no -r, OUT is not
// an existing folder, and OUT is "-" or ends in the extension of the
// chosen format; OUT with the other format's extension is a usage error.
// OUT with another extension that names no file and does not end in .rtf
// is the output too, with a notice saying so. Otherwise every operand is
// an input; "-" (standard input) only as the one input, written to
// standard output. Returns an empty text, or a usage error.
std::string PlanBatch(const ConvertOptions& options, BatchPlan& plan);

} // namespace qrvl::cli

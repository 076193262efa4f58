// Which files `qrvl convert` converts, and where each page goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert_options.h"
#include "converter/status.h"

namespace qrvl::cli {

struct PlannedFile {
    std::string input;
    std::string output;
    std::uintmax_t size = 0;                   // bytes of the input, for the progress line
    ConvertStatus refused = ConvertStatus::Ok; // not Ok: fails without converting
    std::string reason;                        // why it was refused
};

struct BatchPlan {
    std::vector<PlannedFile> files;
    bool batch = false; // many inputs or a folder: progress line and summary
};

// The input's name with its extension (if any) replaced by ".html".
std::string DefaultOutput(const std::string& input);

// True when name ends in .html or .htm, in any case.
bool HasPageExtension(const std::string& name);

// Builds the list of conversions. The two-name form `qrvl convert IN OUT`
// applies when there are exactly two operands, no -o and no -r, and OUT
// ends in .html or .htm and is not an existing folder; otherwise every
// operand is an input. Returns an empty text, or a usage error.
std::string PlanBatch(const ConvertOptions& options, BatchPlan& plan);

} // namespace qrvl::cli

// Runs the planned conversions, in this process or in up to N child
// processes at a time (the converter runs one conversion per process).
#pragma once

#include <functional>
#include <vector>

#include "batch_plan.h"
#include "progress.h"

namespace qrvl::cli {

struct FileResult {
    ConvertStatus status = ConvertStatus::Ok;
    int signal = 0; // not 0: the conversion process died of this signal
};

// Called in this process for each file that failed, as it fails.
using FailureReport = std::function<void(const PlannedFile&, const FileResult&)>;

// One result per planned file, in plan order.
std::vector<FileResult> RunBatch(const BatchPlan& plan, int jobs, Progress& progress, const FailureReport& report);

} // namespace qrvl::cli

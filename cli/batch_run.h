// Runs the planned conversions. html5 conversions run on up to N threads at
// once; legacy conversions, whose converter keeps process-wide state, on up
// to N child processes at a time. Each file's report comes in this
// process's main thread, whole.
#pragma once

#include <functional>
#include <vector>

#include "batch_plan.h"
#include "convert_file.h"
#include "progress.h"

namespace qrvl::cli {

// True when the file did not convert.
bool Failed(const FileResult& result);

// Called for each file that failed or had faults repaired: in plan order
// for html5 conversions, as each ends for legacy ones.
using FileReport = std::function<void(const PlannedFile&, const FileResult&)>;

// One result per planned file, in plan order.
std::vector<FileResult> RunBatch(const BatchPlan& plan, const qrvl_options& options, int jobs, Progress& progress,
                                 const FileReport& report);

} // namespace qrvl::cli

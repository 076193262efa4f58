// The closing line of a batch and the exit status of `qrvl convert`.
#pragma once

#include <string>
#include <vector>

#include "batch_run.h"
#include "exit_status.h"

namespace qrvl::cli {

// "qrvl: 7 files: 5 converted, 2 failed (1 UnmatchedBrace, 1 InputOpenFailed)"
std::string SummaryText(const std::vector<FileResult>& results);

// 0 when every file converted; else the status of the first file that
// failed, in plan order (ExitCrashed for a process that died).
int BatchExitStatus(const std::vector<FileResult>& results);

} // namespace qrvl::cli

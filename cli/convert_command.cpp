#include "convert_command.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "batch_plan.h"
#include "batch_run.h"
#include "progress.h"
#include "summary.h"
#include "usage.h"

#ifdef _WIN32
#include <io.h>
#define QRVL_STDERR_IS_TERMINAL() (_isatty(_fileno(stderr)) != 0)
#else
#include <unistd.h>
#define QRVL_STDERR_IS_TERMINAL() (isatty(STDERR_FILENO) == 1)
#endif

namespace qrvl::cli {

namespace {

void ReportFailure(Progress& progress, const PlannedFile& file, const FileResult& result) {
    ClearProgress(progress);
    if (result.signal != 0) {
        std::fprintf(stderr, "qrvl: %s: the conversion process died of signal %d\n", file.input.c_str(), result.signal);
    } else if (!file.reason.empty()) {
        std::fprintf(stderr, "qrvl: %s: %s: %s\n", file.input.c_str(), StatusName(result.status), file.reason.c_str());
    } else {
        std::fprintf(stderr, "qrvl: %s: %s: %s\n", file.input.c_str(), StatusName(result.status),
                     StatusText(result.status));
    }
}

} // namespace

int RunConvert(int argc, char** argv) {
    ConvertOptions options;
    if (auto error = ParseConvertOptions(argc, argv, 2, options); !error.empty()) return UsageError(error.c_str());

    if (!options.outputDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outputDir, ec);
        if (!std::filesystem::is_directory(options.outputDir)) {
            std::fprintf(stderr, "qrvl: %s: %s: cannot make the output folder\n", options.outputDir.c_str(),
                         StatusName(ConvertStatus::OutputOpenFailed));
            return ExitFor(ConvertStatus::OutputOpenFailed);
        }
    }

    BatchPlan plan;
    if (auto error = PlanBatch(options, plan); !error.empty()) return UsageError(error.c_str());

    bool talk = plan.batch && !options.quiet;
    Progress progress = StartProgress(talk && QRVL_STDERR_IS_TERMINAL(), plan.files.size());
    auto results = RunBatch(plan, options.jobs, progress, [&](const PlannedFile& file, const FileResult& result) {
        ReportFailure(progress, file, result);
    });
    ClearProgress(progress);

    if (talk) {
        if (plan.files.empty()) std::fputs("qrvl: no .rtf files found\n", stderr);
        std::fprintf(stderr, "%s\n", SummaryText(results).c_str());
    }
    return BatchExitStatus(results);
}

} // namespace qrvl::cli

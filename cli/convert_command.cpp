#include "convert_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "batch_plan.h"
#include "batch_run.h"
#include "platform.h"
#include "progress.h"
#include "report.h"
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

// A failure always; a warning unless -q.
void Report(Progress& progress, const PlannedFile& file, const FileResult& result, bool quiet) {
    if (quiet && !Failed(result)) return;
    std::string line = FileLine(file, result);
    if (line.empty()) return;
    ClearProgress(progress);
    // One write per line: nothing else in this process writes to stderr
    // meanwhile, and the line reaches a shared terminal or log whole.
    WriteText(stderr, line);
}

int ReportFailed(const std::string& path) {
    WriteText(stderr,
              "qrvl: " + path + ": " + qrvl_status_name(QRVL_OUTPUT_OPEN_FAILED) + ": cannot write the report\n");
    return ExitFor(QRVL_OUTPUT_OPEN_FAILED);
}

// --report FILE: the lines of every input, in plan order, to out (standard
// output for "-"). False when they cannot be written whole.
bool WriteReport(std::ofstream& out, bool toStandardOutput, const BatchPlan& plan,
                 const std::vector<FileResult>& results) {
    std::string text;
    for (std::size_t i = 0; i < plan.files.size() && i < results.size(); ++i)
        text += ReportLine(plan.files[i], results[i]);
    if (toStandardOutput)
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    out << text;
    out.close();
    return !out.fail();
}

} // namespace

int RunConvert(int argc, char** argv) {
    ConvertOptions options;
    if (auto error = ParseConvertOptions(argc, argv, 2, options); !error.empty()) return UsageError(error.c_str());
    if (options.help) return PrintHelp("convert");

    if (!options.outputDir.empty()) {
        std::error_code made, ec;
        std::filesystem::create_directories(PathOf(options.outputDir), made);
        if (!std::filesystem::is_directory(PathOf(options.outputDir), ec)) {
            std::string line = "qrvl: " + options.outputDir + ": " + qrvl_status_name(QRVL_OUTPUT_OPEN_FAILED) +
                               ": cannot make the output folder";
            if (made) line.append(": ").append(ErrorText(made));
            WriteText(stderr, line + "\n");
            return ExitFor(QRVL_OUTPUT_OPEN_FAILED);
        }
    }

    BatchPlan plan;
    if (auto error = PlanBatch(options, plan); !error.empty()) return UsageError(error.c_str());
    if (!plan.notice.empty() && !options.quiet) WriteText(stderr, plan.notice);

    // The report's file is made before any conversion: a path that cannot be
    // written fails at once, not after the batch.
    const bool reportToStandardOutput = options.reportFile == StandardStream;
    std::ofstream report;
    if (!options.reportFile.empty() && !reportToStandardOutput) {
        report.open(PathOf(options.reportFile), std::ios::binary | std::ios::trunc);
        if (!report.is_open()) return ReportFailed(options.reportFile);
    }

    bool talk = plan.batch && !options.quiet;
    Progress progress = StartProgress(talk && QRVL_STDERR_IS_TERMINAL(), plan.files.size());
    auto results = RunBatch(
        plan, LibraryOptions(options), options.jobs, progress,
        [&](const PlannedFile& file, const FileResult& result) { Report(progress, file, result, options.quiet); });
    ClearProgress(progress);

    if (talk) {
        if (plan.files.empty()) WriteText(stderr, "qrvl: no .rtf files found\n");
        WriteText(stderr, SummaryText(results) + "\n");
    }
    int exit = BatchExitStatus(results);
    if (!options.reportFile.empty() && !WriteReport(report, reportToStandardOutput, plan, results)) {
        int failed = ReportFailed(options.reportFile);
        if (exit == ExitOk) exit = failed;
    }
    return exit;
}

} // namespace qrvl::cli

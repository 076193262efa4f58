#include "batch_run.h"

#include <cerrno>
#include <filesystem>
#include <map>

#ifndef _WIN32
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "converter/driver.h"
#include "exit_status.h"

namespace qrvl::cli {

namespace {

bool Failed(const FileResult& result) { return result.signal != 0 || result.status != ConvertStatus::Ok; }

// Makes the output's folder when missing; a failure shows up as
// OutputOpenFailed from the conversion itself.
void MakeOutputFolder(const PlannedFile& file) {
    std::error_code ec;
    auto parent = std::filesystem::path(file.output).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}

ConvertStatus ConvertOne(const PlannedFile& file) {
    MakeOutputFolder(file);
    return ConvertFiles(file.input.c_str(), file.output.c_str());
}

void Finish(const PlannedFile& file, const FileResult& result, Progress& progress, const FailureReport& report) {
    if (Failed(result)) report(file, result);
    ProgressFileDone(progress, file.size);
}

#ifndef _WIN32
FileResult ResultOf(int waitStatus) {
    FileResult result;
    if (WIFEXITED(waitStatus)) {
        result.status = static_cast<ConvertStatus>(WEXITSTATUS(waitStatus));
    } else if (WIFSIGNALED(waitStatus)) {
        result.signal = WTERMSIG(waitStatus);
    }
    return result;
}

// Waits for one of our children; false when none is left.
bool ReapOne(const BatchPlan& plan, std::map<pid_t, std::size_t>& running, std::vector<FileResult>& results,
             Progress& progress, const FailureReport& report) {
    if (running.empty()) return false;
    int waitStatus = 0;
    pid_t pid;
    do {
        pid = waitpid(-1, &waitStatus, 0);
    } while (pid < 0 && errno == EINTR);
    if (pid < 0) return false;
    auto it = running.find(pid);
    if (it == running.end()) return true;
    std::size_t index = it->second;
    running.erase(it);
    results[index] = ResultOf(waitStatus);
    Finish(plan.files[index], results[index], progress, report);
    return true;
}
#endif

} // namespace

std::vector<FileResult> RunBatch(const BatchPlan& plan, int jobs, Progress& progress, const FailureReport& report) {
    std::vector<FileResult> results(plan.files.size());
#ifdef _WIN32
    // No fork here: one file after another.
    (void)jobs;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const auto& file = plan.files[i];
        results[i].status = file.refused != ConvertStatus::Ok ? file.refused : ConvertOne(file);
        Finish(file, results[i], progress, report);
    }
#else
    std::map<pid_t, std::size_t> running;
    bool parallel = jobs > 1 && plan.files.size() > 1;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const auto& file = plan.files[i];
        if (file.refused != ConvertStatus::Ok) {
            results[i].status = file.refused;
            Finish(file, results[i], progress, report);
            continue;
        }
        if (!parallel) {
            results[i].status = ConvertOne(file);
            Finish(file, results[i], progress, report);
            continue;
        }
        while (running.size() >= static_cast<std::size_t>(jobs)) ReapOne(plan, running, results, progress, report);
        MakeOutputFolder(file);
        pid_t pid = fork();
        while (pid < 0 && !running.empty()) {
            // Out of processes for now: wait for one of ours, then try again.
            ReapOne(plan, running, results, progress, report);
            pid = fork();
        }
        if (pid == 0) _exit(ExitFor(ConvertFiles(file.input.c_str(), file.output.c_str())));
        if (pid < 0) {
            results[i].status = ConvertOne(file);
            Finish(file, results[i], progress, report);
            continue;
        }
        running.emplace(pid, i);
    }
    while (ReapOne(plan, running, results, progress, report)) {}
#endif
    return results;
}

} // namespace qrvl::cli

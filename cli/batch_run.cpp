#include "batch_run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "exit_status.h"

namespace qrvl::cli {

namespace {

FileResult Run(const PlannedFile& file, const qrvl_options& options) {
    if (file.refused != QRVL_OK) {
        FileResult result;
        result.status = file.refused;
        result.reason = file.reason;
        return result;
    }
    return ConvertFile(file, options);
}

void Finish(const PlannedFile& file, const FileResult& result, Progress& progress, const FileReport& report) {
    if (Failed(result) || result.repairs > 0) report(file, result);
    ProgressFileDone(progress, file.size);
}

std::vector<FileResult> RunSerially(const BatchPlan& plan, const qrvl_options& options, Progress& progress,
                                    const FileReport& report) {
    std::vector<FileResult> results(plan.files.size());
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        results[i] = Run(plan.files[i], options);
        Finish(plan.files[i], results[i], progress, report);
    }
    return results;
}

// Worker threads take the files in plan order; this thread reports each
// file as soon as it and every file before it are done, so the messages
// come in plan order whatever the timing.
std::vector<FileResult> RunOnThreads(const BatchPlan& plan, const qrvl_options& options, int jobs, Progress& progress,
                                     const FileReport& report) {
    const std::size_t count = plan.files.size();
    std::vector<FileResult> results(count);
    std::vector<bool> done(count, false);
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < count;) {
            FileResult result = Run(plan.files[i], options);
            std::lock_guard<std::mutex> lock(mutex);
            results[i] = std::move(result);
            done[i] = true;
            finished.notify_all();
        }
    };
    std::vector<std::thread> threads;
    std::size_t wanted = std::min(count, static_cast<std::size_t>(jobs));
    for (std::size_t t = 0; t < wanted; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads for now: the ones running take the rest
        }
    }
    if (threads.empty()) return RunSerially(plan, options, progress, report);
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return done[i]; });
        FileResult result = results[i];
        lock.unlock();
        Finish(plan.files[i], result, progress, report);
    }
    for (auto& thread : threads) thread.join();
    return results;
}

#ifndef _WIN32
FileResult ResultOf(int waitStatus) {
    FileResult result;
    if (WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.signal = WTERMSIG(waitStatus);
    }
    return result;
}

// Waits for one of our children; false when none is left.
bool ReapOne(const BatchPlan& plan, std::map<pid_t, std::size_t>& running, std::vector<FileResult>& results,
             Progress& progress, const FileReport& report) {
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
    ExplainStatus(plan.files[index], results[index]);
    Finish(plan.files[index], results[index], progress, report);
    return true;
}

// One child process per legacy conversion, up to jobs at a time: the
// converter's state is process-wide, so processes are what runs it in
// parallel. A child reports its status as its exit status.
std::vector<FileResult> RunInProcesses(const BatchPlan& plan, const qrvl_options& options, int jobs, Progress& progress,
                                       const FileReport& report) {
    std::vector<FileResult> results(plan.files.size());
    std::map<pid_t, std::size_t> running;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const auto& file = plan.files[i];
        if (file.refused != QRVL_OK) {
            results[i] = Run(file, options);
            Finish(file, results[i], progress, report);
            continue;
        }
        while (running.size() >= static_cast<std::size_t>(jobs)) ReapOne(plan, running, results, progress, report);
        pid_t pid = fork();
        while (pid < 0 && !running.empty()) {
            // Out of processes for now: wait for one of ours, then try again.
            ReapOne(plan, running, results, progress, report);
            pid = fork();
        }
        if (pid == 0) _exit(ExitFor(ConvertFile(file, options).status));
        if (pid < 0) {
            results[i] = Run(file, options);
            Finish(file, results[i], progress, report);
            continue;
        }
        running.emplace(pid, i);
    }
    while (ReapOne(plan, running, results, progress, report)) {}
    return results;
}
#endif

} // namespace

bool Failed(const FileResult& result) { return result.signal != 0 || result.status != QRVL_OK; }

std::vector<FileResult> RunBatch(const BatchPlan& plan, const qrvl_options& options, int jobs, Progress& progress,
                                 const FileReport& report) {
    if (jobs <= 1 || plan.files.size() <= 1) return RunSerially(plan, options, progress, report);
    if (options.profile != QRVL_PROFILE_LEGACY) return RunOnThreads(plan, options, jobs, progress, report);
#ifdef _WIN32
    return RunSerially(plan, options, progress, report); // no fork here: one file after another
#else
    return RunInProcesses(plan, options, jobs, progress, report);
#endif
}

} // namespace qrvl::cli

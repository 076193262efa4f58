// Conversions of both profiles, mixed, on many threads at once: each gives
// the bytes and status it gives alone. Built once more under
// ThreadSanitizer, which also reports any data race between them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "api_support.h"
#include "qrvl.h"

namespace qrvl::test {
namespace {

struct Job {
    std::string rtf;
    qrvl_options options;
    bool stream; // through the read callback, in small pieces
    int status = -1;
    std::string bytes{}; // what the conversion gives when it runs alone
};

qrvl_options Profile(int profile, int format, unsigned flags) {
    qrvl_options o = QRVL_OPTIONS_INIT;
    o.profile = profile;
    o.format = format;
    o.flags = flags;
    return o;
}

int RunJob(const Job& job, std::string& out) {
    if (job.stream) {
        MemoryReader reader{job.rtf, 13};
        return qrvl_convert_stream(ReadPieces, &reader, AppendTo, &out, &job.options, nullptr);
    }
    return qrvl_convert_memory(job.rtf.data(), job.rtf.size(), AppendTo, &out, &job.options, nullptr);
}

std::vector<Job> Jobs() {
    const std::string documents[] = {
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}{\\info{\\title T}}\\pard A {\\b bold} word\\par}",
        "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\u8364? {\\i x}\\par\\pard\\intbl a\\cell b\\cell\\row}",
        "{\\rtf1 unclosed {\\b group",
        "{\\rtf1 " + std::string(3000, 'x') + "\\par " + std::string(3000, 'y') + "}",
    };
    std::vector<Job> jobs;
    for (const std::string& d : documents) {
        for (bool stream : {false, true}) {
            jobs.push_back({d, Profile(QRVL_PROFILE_LEGACY, QRVL_FORMAT_HTML, 0), stream});
            jobs.push_back({d, Profile(QRVL_PROFILE_HTML5, QRVL_FORMAT_HTML, 0), stream});
            jobs.push_back({d, Profile(QRVL_PROFILE_HTML5, QRVL_FORMAT_TEXT, 0), stream});
            jobs.push_back({d, Profile(QRVL_PROFILE_HTML5, QRVL_FORMAT_HTML, QRVL_FLAG_FRAGMENT), stream});
        }
    }
    return jobs;
}

TEST(ApiThreads, MixedProfilesOnManyThreadsGiveWhatEachGivesAlone) {
    std::vector<Job> jobs = Jobs();
    for (Job& job : jobs) {
        job.status = RunJob(job, job.bytes);
        ASSERT_FALSE(job.bytes.empty());
    }
    constexpr int Threads = 8;
    constexpr int Rounds = 6;
    std::atomic<int> mismatches{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round) {
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    // Each thread walks the jobs from its own start, so the
                    // profiles overlap differently on every thread.
                    const Job& job = jobs[(i + static_cast<std::size_t>(t) * 3) % jobs.size()];
                    std::string out;
                    int s = RunJob(job, out);
                    if (s != job.status || out != job.bytes) ++mismatches;
                    ++done;
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(done.load(), Threads * Rounds * static_cast<int>(jobs.size()));
}

} // namespace
} // namespace qrvl::test

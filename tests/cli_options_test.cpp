// The pieces of `qrvl convert`: its command line, which files a command
// converts and where each page goes, the summary and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch_plan.h"
#include "convert_options.h"
#include "progress.h"
#include "summary.h"
#include "test_support.h"

namespace qrvl::test {
namespace {

using namespace qrvl::cli;
namespace fs = std::filesystem;

std::string Parse(std::vector<std::string> args, ConvertOptions& options) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseConvertOptions(static_cast<int>(argv.size()), argv.data(), 0, options);
}

struct OptionsCase {
    std::vector<std::string> args;
    std::string error; // substring of the error, empty when none
    std::vector<std::string> operands;
    std::string outputDir;
    bool recursive;
    bool quiet;
    int jobs;
};

TEST(ConvertOptions, ReadsTheCommandLine) {
    const OptionsCase cases[] = {
        {{"a.rtf"}, "", {"a.rtf"}, "", false, false, 1},
        {{"-r", "docs", "-o", "out"}, "", {"docs"}, "out", true, false, 1},
        {{"docs", "--recursive", "--output-dir", "out"}, "", {"docs"}, "out", true, false, 1},
        {{"--output-dir=out", "-oother", "a"}, "", {"a"}, "other", false, false, 1},
        {{"-q", "-j", "4", "a", "b"}, "", {"a", "b"}, "", false, true, 4},
        {{"--quiet", "--jobs=2", "-j3", "a"}, "", {"a"}, "", false, true, 3},
        {{"--", "-r", "-"}, "", {"-r", "-"}, "", false, false, 1},
        {{"-", "a"}, "", {"-", "a"}, "", false, false, 1},
        {{"-o"}, "-o needs a folder", {}, "", false, false, 1},
        {{"-o", ""}, "-o needs a folder", {}, "", false, false, 1},
        {{"-j"}, "-j needs a number", {}, "", false, false, 1},
        {{"-j", "0"}, "-j needs a number", {}, "", false, false, 1},
        {{"-j", "257"}, "-j needs a number", {}, "", false, false, 1},
        {{"-j", "2x"}, "-j needs a number", {}, "", false, false, 1},
        {{"-j", "-1"}, "-j needs a number", {}, "", false, false, 1},
        {{"--jobs"}, "-j needs a number", {}, "", false, false, 1},
        {{"-x", "a"}, "unknown option '-x'", {}, "", false, false, 1},
        {{"--output", "a"}, "unknown option '--output'", {}, "", false, false, 1},
    };
    for (const auto& c : cases) {
        ConvertOptions options;
        std::string error = Parse(c.args, options);
        std::string label = ::testing::PrintToString(c.args);
        if (!c.error.empty()) {
            EXPECT_NE(std::string::npos, error.find(c.error)) << label << " gave '" << error << "'";
            continue;
        }
        EXPECT_EQ("", error) << label;
        EXPECT_EQ(c.operands, options.operands) << label;
        EXPECT_EQ(c.outputDir, options.outputDir) << label;
        EXPECT_EQ(c.recursive, options.recursive) << label;
        EXPECT_EQ(c.quiet, options.quiet) << label;
        EXPECT_EQ(c.jobs, options.jobs) << label;
    }
}

TEST(DefaultOutput, ReplacesTheExtensionOfTheFileNameOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.rtf", "a.html"},   {"dir/a.b.rtf", "dir/a.b.html"},     {"dir.x/a", "dir.x/a.html"},
        {".rtf", ".rtf.html"}, {"dir/.hidden", "dir/.hidden.html"}, {"a", "a.html"},
        {"a.RTF", "a.html"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(out, DefaultOutput(in)) << in;
}

struct PlanCase {
    std::vector<std::string> operands;
    std::string outputDir;
    bool recursive;
    bool batch;
    // "input>output" per planned file, "input!Status" for a refused one;
    // paths relative to the test folder.
    std::vector<std::string> files;
};

TEST(PlanBatch, ChoosesInputsAndOutputs) {
    TempDir dir;
    fs::create_directories(dir / "docs/sub");
    fs::create_directories(dir / "page.html"); // a folder with a page's name
    for (const char* name : {"a.rtf", "b.rtf", "docs/x.rtf", "docs/y.RTF", "docs/notes.txt", "docs/sub/z.rtf"}) {
        WriteFile(dir / name, "{\\rtf1 x}");
    }
    fs::create_directory_symlink(dir / "docs", dir / "docs/sub/loop");
    const PlanCase cases[] = {
        // One input: the page next to it.
        {{"a.rtf"}, "", false, false, {"a.rtf>a.html"}},
        // The two-name form needs .html/.htm that is not a folder, and neither -o nor -r.
        {{"a.rtf", "out.html"}, "", false, false, {"a.rtf>out.html"}},
        {{"a.rtf", "OUT.HTM"}, "", false, false, {"a.rtf>OUT.HTM"}},
        {{"a.rtf", "b.rtf"}, "", false, true, {"a.rtf>a.html", "b.rtf>b.html"}},
        {{"a.rtf", "page.html"}, "", false, true, {"a.rtf>a.html", "page.html!InputOpenFailed"}},
        {{"a.rtf", "out.html"}, "o", false, true, {"a.rtf>o/a.html", "out.html>o/out.html"}},
        {{"a.rtf", "out.html"}, "", true, true, {"a.rtf>a.html", "out.html>out.html"}},
        // -o takes file names only; -r keeps the place below the folder.
        {{"docs/x.rtf"}, "o", false, false, {"docs/x.rtf>o/x.html"}},
        {{"docs"}, "o", true, true, {"docs/sub/z.rtf>o/sub/z.html", "docs/x.rtf>o/x.html", "docs/y.RTF>o/y.html"}},
        {{"docs"},
         "",
         true,
         true,
         {"docs/sub/z.rtf>docs/sub/z.html", "docs/x.rtf>docs/x.html", "docs/y.RTF>docs/y.html"}},
        // A folder without -r fails; a folder with no .rtf file gives nothing.
        {{"docs", "a.rtf"}, "", false, true, {"docs!InputOpenFailed", "a.rtf>a.html"}},
        {{"page.html"}, "", true, true, {}},
        // Two inputs that would write one page: the later one is refused.
        {{"a.rtf", "docs/sub/../../a.rtf"}, "", false, true, {"a.rtf>a.html", "docs/sub/../../a.rtf!OutputOpenFailed"}},
        {{"a.rtf", "docs/x.rtf", "b.rtf", "docs/sub/../x.rtf"},
         "o",
         false,
         true,
         {"a.rtf>o/a.html", "docs/x.rtf>o/x.html", "b.rtf>o/b.html", "docs/sub/../x.rtf!OutputOpenFailed"}},
        // A missing input is still planned: its conversion reports it.
        {{"missing.rtf"}, "", false, false, {"missing.rtf>missing.html"}},
    };
    auto cwd = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& c : cases) {
        ConvertOptions options;
        options.operands = c.operands;
        options.outputDir = c.outputDir;
        options.recursive = c.recursive;
        BatchPlan plan;
        std::string label =
            ::testing::PrintToString(c.operands) + " -o '" + c.outputDir + "' -r " + std::to_string(c.recursive);
        ASSERT_EQ("", PlanBatch(options, plan)) << label;
        EXPECT_EQ(c.batch, plan.batch) << label;
        std::vector<std::string> got;
        for (const auto& f : plan.files) {
            got.push_back(f.refused == ConvertStatus::Ok ? f.input + ">" + f.output
                                                         : f.input + "!" + StatusName(f.refused));
        }
        EXPECT_EQ(c.files, got) << label;
    }
    fs::current_path(cwd);
}

TEST(PlanBatch, NoOperandIsAUsageError) {
    BatchPlan plan;
    EXPECT_EQ("convert needs an input file", PlanBatch(ConvertOptions{}, plan));
}

FileResult Status(ConvertStatus s) { return FileResult{s, 0}; }
FileResult Signal(int signal) { return FileResult{ConvertStatus::Ok, signal}; }

TEST(Summary, CountsByStatusAndPicksTheFirstFailure) {
    struct Case {
        std::vector<FileResult> results;
        std::string summary;
        int exit;
    };
    const Case cases[] = {
        {{}, "qrvl: 0 files: 0 converted, 0 failed", 0},
        {{Status(ConvertStatus::Ok)}, "qrvl: 1 file: 1 converted, 0 failed", 0},
        {{Status(ConvertStatus::Ok), Status(ConvertStatus::InputOpenFailed), Status(ConvertStatus::UnmatchedBrace),
          Status(ConvertStatus::UnmatchedBrace)},
         "qrvl: 4 files: 1 converted, 3 failed (2 UnmatchedBrace, 1 InputOpenFailed)",
         8},
        {{Status(ConvertStatus::StackUnderflow), Status(ConvertStatus::OutputOpenFailed)},
         "qrvl: 2 files: 0 converted, 2 failed (1 StackUnderflow, 1 OutputOpenFailed)",
         1},
        {{Status(ConvertStatus::Ok), Signal(11), Status(ConvertStatus::EndOfFile)},
         "qrvl: 3 files: 1 converted, 2 failed (1 EndOfFile, 1 crashed)",
         ExitCrashed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.summary, SummaryText(c.results));
        EXPECT_EQ(c.exit, BatchExitStatus(c.results)) << c.summary;
    }
}

TEST(Progress, TextShowsFilesBytesAndRate) {
    EXPECT_EQ("qrvl: 3/10 files, 1.5 MB, 3.0 MB/s", ProgressText(3, 10, 3 * 512 * 1024, 0.5));
    EXPECT_EQ("qrvl: 0/2 files, 0 B, 0 B/s", ProgressText(0, 2, 0, 0.0));
    EXPECT_EQ("qrvl: 1/1 files, 2.0 KB, 1.0 KB/s", ProgressText(1, 1, 2048, 2.0));
    EXPECT_EQ("1023 B", FormatBytes(1023));
}

} // namespace
} // namespace qrvl::test

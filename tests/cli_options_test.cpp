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

// args is taken by value because argv needs writable characters. The pointers lead into that copy
// and are valid only during the call. args holds the arguments alone, with no program name in
// front, and no null entry closes argv, so the count is the only end mark.
std::string Parse(std::vector<std::string> args, ConvertOptions& options) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseConvertOptions(static_cast<int>(argv.size()), argv.data(), 0, options);
}

// When error is set, the fields after it are not compared.
struct OptionsCase {
    std::vector<std::string> args;
    std::string error; // substring of the error, empty when none
    std::vector<std::string> operands;
    std::string outputDir;
    bool recursive;
    bool quiet;
    int jobs;
};

// An option given twice keeps its last value, in whatever spelling: --output-dir=out followed by
// -oother gives other, and --jobs=2 followed by -j3 gives 3. After -- everything is an operand,
// and a lone - is always one. Jobs run from 1 to 256. -j takes the next argument as its value even
// if that starts with a dash, so -1 is a bad number and not an unknown option. Long names must be
// complete: --output is not short for --output-dir.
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
            // Looks for a substring, so the wording around it can change without breaking the
            // test.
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

// Unlike OptionsCase, the error must match in full, and for a profile conflict the parsed values
// are compared as well.
struct Html5OptionsCase {
    std::vector<std::string> args;
    std::string error; // the whole error, empty when none
    int profile;
    int format;
    unsigned flags;
};

TEST(ConvertOptions, ReadsProfileFormatAndFlags) {
    constexpr int H5 = QRVL_PROFILE_HTML5, Legacy = QRVL_PROFILE_LEGACY;
    constexpr int Html = QRVL_FORMAT_HTML, Text = QRVL_FORMAT_TEXT;
    // The tail of each conflict message; the option at fault is put in front of it, as in --strict
    // or --to text.
    const std::string legacy = " needs the html5 profile: --profile legacy writes qrvl0032's page only";
    // Flags combine with OR, so giving one twice changes nothing, while for --profile and --to the
    // last value wins. Conflicts with the legacy profile are found whichever option comes first,
    // and options still holds everything that was read.
    const Html5OptionsCase cases[] = {
        {{"a"}, "", H5, Html, 0},
        {{"--profile", "legacy", "a"}, "", Legacy, Html, 0},
        {{"--profile=legacy", "--profile", "html5", "a"}, "", H5, Html, 0},
        {{"--to", "text", "a"}, "", H5, Text, 0},
        {{"--to=text", "--to=html", "a"}, "", H5, Html, 0},
        {{"--to", "html", "--profile", "legacy", "a"}, "", Legacy, Html, 0},
        {{"--fragment", "--strict", "a"}, "", H5, Html, QRVL_FLAG_FRAGMENT | QRVL_FLAG_STRICT},
        {{"--keep-headers", "--raw-html", "--remote-images", "a"},
         "",
         H5,
         Html,
         QRVL_FLAG_KEEP_HEADERS | QRVL_FLAG_RAW_HTML | QRVL_FLAG_REMOTE_IMAGES},
        {{"--strict", "--strict", "a"}, "", H5, Html, QRVL_FLAG_STRICT},
        // The profile may come before or after an option it does not take.
        {{"--strict", "--profile", "legacy"}, "--strict" + legacy, Legacy, Html, QRVL_FLAG_STRICT},
        {{"--profile", "legacy", "--keep-headers"}, "--keep-headers" + legacy, Legacy, Html, QRVL_FLAG_KEEP_HEADERS},
        {{"--profile", "legacy", "--to", "text"}, "--to text" + legacy, Legacy, Text, 0},
        {{"--profile"}, "--profile needs html5 or legacy", H5, Html, 0},
        {{"--profile", "LEGACY"}, "--profile needs html5 or legacy", H5, Html, 0},
        {{"--to", "md"}, "--to needs html, text or markdown", H5, Html, 0},
        {{"--to", "markdown", "--front-matter"}, "", H5, QRVL_FORMAT_MARKDOWN, QRVL_FLAG_FRONT_MATTER},
        {{"--profile", "legacy", "--to", "markdown"}, "--to markdown" + legacy, Legacy, QRVL_FORMAT_MARKDOWN, 0},
        {{"--raw-html=1"}, "unknown option '--raw-html=1'", H5, Html, 0},
    };
    for (const auto& c : cases) {
        ConvertOptions options;
        std::string error = Parse(c.args, options);
        std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(c.error, error) << label;
        // Matches the two messages about a bad value for --profile or --to, after which options is
        // not compared. Conflict messages say "needs the html5" and so do not match; they go on to
        // the checks below.
        if (!c.error.empty() && c.error.find("needs html") != std::string::npos) continue;
        if (c.error.rfind("unknown", 0) == 0) continue;
        EXPECT_EQ(c.profile, options.profile) << label;
        EXPECT_EQ(c.format, options.format) << label;
        EXPECT_EQ(c.flags, options.flags) << label;
        // The options passed to the library must carry the same profile, format and flags, with
        // size set to the size of the struct.
        qrvl_options library = LibraryOptions(options);
        EXPECT_EQ(sizeof(qrvl_options), library.size) << label;
        EXPECT_EQ(c.profile, library.profile) << label;
        EXPECT_EQ(c.format, library.format) << label;
        EXPECT_EQ(c.flags, library.flags) << label;
    }
}

// Only the last dot of the file name counts, so dir/a.b.rtf becomes dir/a.b.html. A dot in a
// folder name is ignored, and a leading dot starts a name and not an extension: .rtf becomes
// .rtf.html.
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

// "input>output" per planned file, "input!Status" for a refused one.
std::vector<std::string> Planned(const BatchPlan& plan) {
    std::vector<std::string> files;
    // A refused file shows its status name in place of an output, so a row checks both the refusal
    // and its reason.
    for (const auto& f : plan.files)
        files.push_back(f.refused == QRVL_OK ? f.input + ">" + f.output : f.input + "!" + qrvl_status_name(f.refused));
    return files;
}

TEST(PlanBatch, ChoosesInputsAndOutputs) {
    TempDir dir;
    fs::create_directories(dir / "docs/sub");
    fs::create_directories(dir / "page.html"); // a folder with a page's name
    // The folder rows depend on these names: y.RTF must be found despite its capitals, notes.txt
    // must be passed over, and sub/z.rtf lies one level down to show whether -r keeps the
    // subfolder.
    for (const char* name : {"a.rtf", "b.rtf", "docs/x.rtf", "docs/y.RTF", "docs/notes.txt", "docs/sub/z.rtf"}) {
        WriteFile(dir / name, "{\\rtf1 x}");
    }
    // The link points back to its own grandparent. A search that followed it would find the files
    // of docs again under longer paths, so the -r rows, which list each file once, also show that
    // it is not followed.
    fs::create_directory_symlink(dir / "docs", dir / "docs/sub/loop");
    // batch is true with -r or with two or more inputs, even when a folder yields nothing. It is
    // false for a single input, including one that is refused. Files found in a folder come in
    // path order, so docs/sub/z.rtf precedes docs/x.rtf. Clashing outputs are recognised by the
    // place they lead to and not by their spelling: docs/sub/../../a.rtf would write the same page
    // as a.rtf.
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
        {{"docs"}, "", false, false, {"docs!InputOpenFailed"}}, // alone: the hint without a summary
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
    // Operands are relative, so the planned names stay short and free of the temporary folder's
    // path. The working directory belongs to the whole process and is put back after the loop.
    fs::current_path(dir.path());
    for (const auto& c : cases) {
        ConvertOptions options;
        options.operands = c.operands;
        options.outputDir = c.outputDir;
        options.recursive = c.recursive;
        BatchPlan plan;
        std::string label =
            ::testing::PrintToString(c.operands) + " -o '" + c.outputDir + "' -r " + std::to_string(c.recursive);
        // A refused file is not a usage error. It is recorded in the plan, and PlanBatch still
        // returns an empty string.
        ASSERT_EQ("", PlanBatch(options, plan)) << label;
        EXPECT_EQ(c.batch, plan.batch) << label;
        EXPECT_EQ(c.files, Planned(plan)) << label;
    }
    fs::current_path(cwd);
}

// A row has either an error or files; files is compared only when no error is expected.
struct StreamPlanCase {
    std::vector<std::string> operands;
    int format;
    std::string outputDir;
    std::string error;              // the usage error, empty when none
    std::vector<std::string> files; // "input>output"
};

TEST(PlanBatch, TextNamesAndStandardStreams) {
    constexpr int Html = QRVL_FORMAT_HTML, Text = QRVL_FORMAT_TEXT;
    const std::string alone = "- (standard input) is converted alone: qrvl convert - [OUTPUT]";
    // A lone - is standard input in first place and standard output in second, so "->-" reads as
    // input -, output -. Writing ./- names a real file called -, which has no extension and so
    // gets ./-.html. A second name with the extension of another format is a usage error, and the
    // message names the endings that would do. Extensions are compared without regard to case:
    // out.TXT and out.MD are accepted.
    const StreamPlanCase cases[] = {
        {{"a.rtf"}, Text, "", "", {"a.rtf>a.txt"}},
        {{"a.rtf", "b.rtf"}, Text, "o", "", {"a.rtf>o/a.txt", "b.rtf>o/b.txt"}},
        {{"a.rtf", "out.TXT"}, Text, "", "", {"a.rtf>out.TXT"}},
        {{"a.rtf", "out.html"},
         Text,
         "",
         "'out.html' is no name for text: with --to text the output ends in .txt, or is - for standard output",
         {}},
        {{"a.rtf", "out.txt"},
         Html,
         "",
         "'out.txt' is no name for a page: the output ends in .html or .htm, or is - for standard output (--to text "
         "writes .txt)",
         {}},
        {{"a.rtf"}, QRVL_FORMAT_MARKDOWN, "", "", {"a.rtf>a.md"}},
        {{"a.rtf", "out.MD"}, QRVL_FORMAT_MARKDOWN, "", "", {"a.rtf>out.MD"}},
        {{"a.rtf", "out.txt"},
         QRVL_FORMAT_MARKDOWN,
         "",
         "'out.txt' is no name for Markdown: with --to markdown the output ends in .md, or is - for standard output",
         {}},
        // With -o every name is an input, whatever it ends in.
        {{"a.rtf", "out.txt"}, Html, "o", "", {"a.rtf>o/a.html", "out.txt>o/out.html"}},
        {{"-"}, Html, "", "", {"->-"}},
        {{"-"}, Text, "", "", {"->-"}},
        {{"a.rtf", "-"}, Text, "", "", {"a.rtf>-"}},
        {{"-", "out.html"}, Html, "", "", {"->out.html"}},
        {{"-", "-"}, Html, "", "", {"->-"}},
        {{"./-"}, Html, "", "", {"./->./-.html"}},
        {{"./-", "./-.htm"}, Html, "", "", {"./->./-.htm"}},
        {{"-", "a.rtf", "b.rtf"}, Html, "", alone, {}},
        {{"a.rtf", "-", "b.rtf"}, Html, "", alone, {}},
        {{"-", "a.rtf"}, Html, "o", alone, {}},
        {{"-"}, Html, "o", "- (standard input) has no name to write into -o: qrvl convert - OUTPUT.html", {}},
        // A mail body keeps its name; only the extension changes.
        {{"body.bin"}, Html, "", "", {"body.bin>body.html"}},
    };
    for (const auto& c : cases) {
        ConvertOptions options;
        options.operands = c.operands;
        options.format = c.format;
        options.outputDir = c.outputDir;
        BatchPlan plan;
        std::string label = ::testing::PrintToString(c.operands) + " format " + std::to_string(c.format);
        EXPECT_EQ(c.error, PlanBatch(options, plan)) << label;
        std::vector<std::string> got;
        for (const auto& f : plan.files) got.push_back(f.input + ">" + f.output);
        if (c.error.empty()) {
            EXPECT_EQ(c.files, got) << label;
        }
    }
}

// A second name that names no file and no RTF document can only be meant
// as the output: taken, with a notice, instead of failing as an input after
// the first page was written.
TEST(PlanBatch, TakesAnUnknownSecondNameAsTheOutput) {
    TempDir dir;
    WriteFile(dir / "a.rtf", "{\\rtf1 x}");
    WriteFile(dir / "b.doc", "{\\rtf1 x}");
    // This folder exists, so its name is treated as an input and refused, although a missing
    // page.xhtml would be taken as the output.
    fs::create_directory(dir / "folder.xhtml");
    constexpr int Html = QRVL_FORMAT_HTML, Text = QRVL_FORMAT_TEXT;
    // The end of the notice depends on the format being written.
    const std::string page = " (a page's name ends in .html or .htm)\n", text = " (a text's name ends in .txt)\n";
    struct Case {
        std::vector<std::string> operands;
        int format;
        std::vector<std::string> files; // "input>output"
        std::string notice;
    };
    // The notice appears only when there are exactly two names and the second neither exists, nor
    // ends in .rtf in any case, nor has a known output extension. The first name plays no part: it
    // may be - or missing. The folder of the output need not exist either, as out/notes shows.
    const Case cases[] = {
        {{"a.rtf", "page.xhtml"},
         Html,
         {"a.rtf>page.xhtml"},
         "qrvl: page.xhtml: warning: taken as the output: no such file to convert" + page},
        {{"a.rtf", "out/notes"},
         Html,
         {"a.rtf>out/notes"},
         "qrvl: out/notes: warning: taken as the output: no such file to convert" + page},
        {{"a.rtf", "notes.text"},
         Text,
         {"a.rtf>notes.text"},
         "qrvl: notes.text: warning: taken as the output: no such file to convert" + text},
        {{"-", "page.xhtml"},
         Html,
         {"->page.xhtml"},
         "qrvl: page.xhtml: warning: taken as the output: no such file to convert" + page},
        {{"missing.rtf", "page.xhtml"},
         Html,
         {"missing.rtf>page.xhtml"},
         "qrvl: page.xhtml: warning: taken as the output: no such file to convert" + page},
        // A name that exists, or ends in .rtf, is an input.
        {{"a.rtf", "b.doc"}, Html, {"a.rtf>a.html", "b.doc>b.html"}, ""},
        {{"a.rtf", "none.rtf"}, Html, {"a.rtf>a.html", "none.rtf>none.html"}, ""},
        {{"a.rtf", "NONE.RTF"}, Html, {"a.rtf>a.html", "NONE.RTF>NONE.html"}, ""},
        {{"a.rtf", "folder.xhtml"}, Html, {"a.rtf>a.html", "folder.xhtml!InputOpenFailed"}, ""},
        // Known extensions keep their meaning, and three names are inputs.
        {{"a.rtf", "page.html"}, Html, {"a.rtf>page.html"}, ""},
        {{"a.rtf", "x.xhtml", "y.xhtml"}, Html, {"a.rtf>a.html", "x.xhtml>x.html", "y.xhtml>y.html"}, ""},
    };
    auto cwd = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& c : cases) {
        ConvertOptions options;
        options.operands = c.operands;
        options.format = c.format;
        BatchPlan plan;
        std::string label = ::testing::PrintToString(c.operands);
        ASSERT_EQ("", PlanBatch(options, plan)) << label;
        EXPECT_EQ(c.files, Planned(plan)) << label;
        EXPECT_EQ(c.notice, plan.notice) << label;
        // None of these rows uses -r, so batch follows from the number of planned files alone.
        EXPECT_EQ(c.files.size() > 1, plan.batch) << label;
    }
    fs::current_path(cwd);
}

// A default ConvertOptions has no operands. The message comes back without the program's name in
// front.
TEST(PlanBatch, NoOperandIsAUsageError) {
    BatchPlan plan;
    EXPECT_EQ("convert needs an input file", PlanBatch(ConvertOptions{}, plan));
}

// The three helpers below set only the fields a row is about and leave the others of FileResult at
// their defaults.
FileResult Status(int s) {
    FileResult result;
    result.status = s;
    return result;
}
// A crash is told by the signal; status is left alone.
FileResult Signal(int signal) {
    FileResult result;
    result.signal = signal;
    return result;
}
// Repairs do not make a failure: status keeps its default, so the file counts as converted.
FileResult Repaired(unsigned long long repairs) {
    FileResult result;
    result.repairs = repairs;
    result.firstFault = QRVL_UNMATCHED_BRACE;
    return result;
}

// Failures are grouped by status with the largest group first, and crashes come last even if they
// happened first. The exit status instead follows input order: in the four-file row
// InputOpenFailed comes first and gives 8, although UnmatchedBrace is more frequent. "With
// repairs" counts files and not repairs, so results with 3 and 1 repairs give 2.
TEST(Summary, CountsByStatusAndPicksTheFirstFailure) {
    struct Case {
        std::vector<FileResult> results;
        std::string summary;
        int exit;
    };
    const Case cases[] = {
        {{}, "qrvl: 0 files: 0 converted, 0 failed", 0},
        {{Status(QRVL_OK)}, "qrvl: 1 file: 1 converted, 0 failed", 0},
        {{Status(QRVL_OK), Status(QRVL_INPUT_OPEN_FAILED), Status(QRVL_UNMATCHED_BRACE), Status(QRVL_UNMATCHED_BRACE)},
         "qrvl: 4 files: 1 converted, 3 failed (2 UnmatchedBrace, 1 InputOpenFailed)",
         8},
        {{Status(QRVL_STACK_UNDERFLOW), Status(QRVL_OUTPUT_OPEN_FAILED)},
         "qrvl: 2 files: 0 converted, 2 failed (1 StackUnderflow, 1 OutputOpenFailed)",
         1},
        {{Status(QRVL_OK), Signal(11), Status(QRVL_END_OF_FILE)},
         "qrvl: 3 files: 1 converted, 2 failed (1 EndOfFile, 1 crashed)",
         ExitCrashed},
        // Statuses past the legacy ones count and exit as themselves.
        {{Repaired(3), Status(QRVL_TNEF), Status(QRVL_NOT_RTF), Repaired(1), Status(QRVL_NOT_RTF)},
         "qrvl: 5 files: 2 converted (2 with repairs), 3 failed (2 NotRtf, 1 Tnef)",
         QRVL_TNEF},
        {{Repaired(1)}, "qrvl: 1 file: 1 converted (1 with repairs), 0 failed", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.summary, SummaryText(c.results));
        EXPECT_EQ(c.exit, BatchExitStatus(c.results)) << c.summary;
    }
}

TEST(FileLine, OneLinePerFailureOrWarning) {
    PlannedFile file;
    file.input = "a.rtf";
    PlannedFile piped;
    // As an input, - is printed as standard input.
    piped.input = "-";
    FileResult warning;
    warning.repairs = 3;
    warning.firstFault = QRVL_BAD_NUMBER;
    warning.firstFaultOffset = 120;
    warning.message = "a number is malformed";
    // With the message cleared, the line falls back on the general text for BadNumber. A single
    // repair also checks the singular "1 fault".
    FileResult one = warning;
    one.repairs = 1;
    one.message.clear();
    // The same fault as a failing status: the line loses the word warning and the count of repairs
    // but keeps the byte offset.
    FileResult strict = warning;
    strict.status = QRVL_BAD_NUMBER;
    // No offset is set here, and the line then leaves out the "(at byte ...)" part.
    FileResult refused;
    refused.status = QRVL_COMPOUND_FILE;
    refused.firstFault = QRVL_COMPOUND_FILE;
    refused.message = "an Outlook message (.msg)";
    // reason takes the place of the text that would describe the status.
    FileResult reason;
    reason.status = QRVL_OUTPUT_OPEN_FAILED;
    reason.reason = "the output would replace the input";
    // Only a status and no fault details, so the line consists of the status name and its general
    // text.
    FileResult legacy;
    legacy.status = QRVL_UNMATCHED_BRACE;
    FileResult crashed;
    crashed.signal = 11;
    // Each row points to one of the two PlannedFile locals above, which outlive the loop. A result
    // without failure or repairs gives an empty string and not an empty line.
    const std::pair<std::pair<const PlannedFile*, FileResult>, std::string> cases[] = {
        {{&file, FileResult{}}, ""},
        {{&file, warning}, "qrvl: a.rtf: warning: BadNumber: a number is malformed (at byte 120; 3 faults repaired)\n"},
        {{&piped, one},
         "qrvl: standard input: warning: BadNumber: a control word has a malformed number (at byte 120; 1 fault "
         "repaired)\n"},
        {{&file, strict}, "qrvl: a.rtf: BadNumber: a control word has a malformed number (at byte 120)\n"},
        {{&file, refused}, "qrvl: a.rtf: CompoundFile: an Outlook message (.msg)\n"},
        {{&file, reason}, "qrvl: a.rtf: OutputOpenFailed: the output would replace the input\n"},
        {{&file, legacy}, "qrvl: a.rtf: UnmatchedBrace: the input ended with groups still open\n"},
        {{&file, crashed}, "qrvl: a.rtf: the conversion process died of signal 11\n"},
    };
    for (const auto& [in, line] : cases) EXPECT_EQ(line, FileLine(*in.first, in.second));
}

// Units step by 1024: 3 * 512 * 1024 bytes are 1.5 MB, and in half a second that makes 3.0 MB/s.
// Zero elapsed seconds must give a rate of 0 B/s and not a division by zero.
TEST(Progress, TextShowsFilesBytesAndRate) {
    EXPECT_EQ("qrvl: 3/10 files, 1.5 MB, 3.0 MB/s", ProgressText(3, 10, 3 * 512 * 1024, 0.5));
    EXPECT_EQ("qrvl: 0/2 files, 0 B, 0 B/s", ProgressText(0, 2, 0, 0.0));
    EXPECT_EQ("qrvl: 1/1 files, 2.0 KB, 1.0 KB/s", ProgressText(1, 1, 2048, 2.0));
    // The last value before the unit changes; whole bytes are printed without a decimal place.
    EXPECT_EQ("1023 B", FormatBytes(1023));
}

} // namespace
} // namespace qrvl::test

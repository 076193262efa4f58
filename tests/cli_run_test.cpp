// The built qrvl tool run as a user runs it: exit statuses, messages, the
// pages it writes, many files and folders, parallel jobs, and the progress
// line that only a terminal gets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exit = -1;
    std::string out;
    std::string err;
};

[[noreturn]] void ExecQrvl(const fs::path& cwd, const std::vector<std::string>& args) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::string program = QRVL_CLI_PATH;
    // A build for another machine runs the tool under its emulator too.
    std::string emulator = QRVL_CLI_EMULATOR;
    if (!emulator.empty()) {
        argv.push_back(emulator.data());
        program.swap(emulator);
        argv.push_back(emulator.data());
    } else {
        argv.push_back(program.data());
    }
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct RunSetup {
    const char* stdoutTo = nullptr; // a file for stdout instead of the capture
    rlim_t addressSpace = 0;        // a limit on the tool's memory, 0 for none
};

// stdout and stderr go to files: neither is a terminal.
ToolRun RunQrvl(const fs::path& cwd, const std::vector<std::string>& args, const RunSetup& setup = {}) {
    TempDir capture;
    auto outPath = capture / "out", errPath = capture / "err";
    pid_t pid = fork();
    if (pid == 0) {
        int out =
            open(setup.stdoutTo != nullptr ? setup.stdoutTo : outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        if (setup.addressSpace != 0) {
            rlimit limit{setup.addressSpace, setup.addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        ExecQrvl(cwd, args);
    }
    ToolRun run;
    run.exit = WaitFor(pid);
    run.out = setup.stdoutTo != nullptr ? std::string() : ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

// stdout and stderr on one pseudo-terminal.
ToolRun RunQrvlOnTerminal(const fs::path& cwd, const std::vector<std::string>& args) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) ExecQrvl(cwd, args);
    ToolRun run;
    if (pid < 0) return run;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            run.err.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break; // EIO once the child has closed its side
        }
    }
    close(master);
    run.exit = WaitFor(pid);
    return run;
}

constexpr const char* Good = "{\\rtf1 {\\b hi}\\par}";
constexpr const char* Open = "{\\rtf1 {\\b hi}"; // UnmatchedBrace, 3
constexpr const char* Extra = "{\\rtf1 hi}}";    // StackUnderflow, 1

// A folder of inputs each case starts from: two good files, two that fail,
// and a folder tree for -r.
void MakeInputs(const fs::path& dir) {
    WriteFile(dir / "good.rtf", Good);
    WriteFile(dir / "also.rtf", Good);
    WriteFile(dir / "open.rtf", Open);
    WriteFile(dir / "extra.rtf", Extra);
    fs::create_directories(dir / "tree/deep");
    WriteFile(dir / "tree/one.rtf", Good);
    WriteFile(dir / "tree/deep/two.rtf", Good);
    WriteFile(dir / "tree/deep/bad.rtf", Open);
    WriteFile(dir / "tree/readme.txt", "not rtf");
    WriteFile(dir / "notes.html", Good);
}

struct CliCase {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> errHas;    // substrings stderr must hold
    std::vector<std::string> errHasNot; // substrings stderr must not hold
    std::vector<std::string> pages;     // files that must exist afterwards
    std::vector<std::string> noPages;   // files that must not
};

TEST(QrvlTool, ConvertsAndReports) {
    const std::string summaryMark = " files: ";
    const CliCase cases[] = {
        {"single file keeps the plain form", {"convert", "good.rtf"}, 0, {}, {summaryMark}, {"good.html"}, {}},
        {"single failure exits with its status",
         {"convert", "open.rtf"},
         3,
         {"qrvl: open.rtf: UnmatchedBrace: the input ended with groups still open\n"},
         {summaryMark},
         {"open.html"},
         {}},
        {"missing single input", {"convert", "none.rtf"}, 8, {"qrvl: none.rtf: InputOpenFailed:"}, {}, {}, {}},
        {"two names with a page name",
         {"convert", "good.rtf", "page.HTM"},
         0,
         {},
         {summaryMark},
         {"page.HTM"},
         {"good.html"}},
        {"two inputs",
         {"convert", "good.rtf", "also.rtf"},
         0,
         {"qrvl: 2 files: 2 converted, 0 failed\n"},
         {},
         {"good.html", "also.html"},
         {}},
        {"goes on past failures, exits with the first",
         {"convert", "good.rtf", "extra.rtf", "open.rtf", "also.rtf"},
         1,
         {"qrvl: extra.rtf: StackUnderflow:", "qrvl: open.rtf: UnmatchedBrace:",
          "qrvl: 4 files: 2 converted, 2 failed (1 StackUnderflow, 1 UnmatchedBrace)\n"},
         {},
         {"good.html", "also.html", "extra.html", "open.html"},
         {}},
        {"output folder is made",
         {"convert", "good.rtf", "also.rtf", "-o", "out/pages"},
         0,
         {},
         {},
         {"out/pages/good.html", "out/pages/also.html"},
         {"good.html"}},
        {"folder needs -r",
         {"convert", "tree"},
         8,
         {"qrvl: tree: InputOpenFailed: is a folder (use -r", "0 converted, 1 failed"},
         {},
         {},
         {"tree/one.html"}},
        {"recursive into an output folder",
         {"convert", "-r", "tree", "-o", "out"},
         3,
         {"qrvl: tree/deep/bad.rtf: UnmatchedBrace:", "qrvl: 3 files: 2 converted, 1 failed (1 UnmatchedBrace)\n"},
         {"readme"},
         {"out/one.html", "out/deep/two.html", "out/deep/bad.html"},
         {"out/readme.html", "tree/one.html"}},
        {"recursive in place", {"convert", "-r", "tree"}, 3, {}, {}, {"tree/one.html", "tree/deep/two.html"}, {}},
        {"parallel jobs give the same result",
         {"convert", "-j", "3", "good.rtf", "extra.rtf", "open.rtf", "also.rtf", "-o", "par"},
         1,
         {"qrvl: extra.rtf: StackUnderflow:", "qrvl: open.rtf: UnmatchedBrace:",
          "qrvl: 4 files: 2 converted, 2 failed (1 StackUnderflow, 1 UnmatchedBrace)\n"},
         {},
         {"par/good.html", "par/also.html"},
         {}},
        {"quiet keeps errors only",
         {"convert", "-q", "good.rtf", "open.rtf"},
         3,
         {"qrvl: open.rtf: UnmatchedBrace:"},
         {summaryMark},
         {"good.html"},
         {}},
        {"a shared output is refused",
         {"convert", "good.rtf", "tree/../good.rtf"},
         9,
         {"qrvl: tree/../good.rtf: OutputOpenFailed: tree/../good.html is also the output of an earlier input"},
         {},
         {"good.html"},
         {}},
        {"a page never replaces its input",
         {"convert", "notes.html", "good.rtf"},
         9,
         {"qrvl: notes.html: OutputOpenFailed:"},
         {},
         {"good.html"},
         {}},
        {"output folder that is a file",
         {"convert", "good.rtf", "-o", "good.rtf/x"},
         9,
         {"cannot make the output folder"},
         {},
         {},
         {"good.html"}},
        {"bad option",
         {"convert", "-z", "good.rtf"},
         64,
         {"qrvl: unknown option '-z' (see 'qrvl --help')\n"},
         {},
         {},
         {"good.html"}},
        {"no input", {"convert", "-r"}, 64, {"qrvl: convert needs an input file (see 'qrvl --help')\n"}, {}, {}, {}},
        {"bad job count", {"convert", "-j", "0", "good.rtf"}, 64, {"-j needs a number"}, {}, {}, {"good.html"}},
        {"no command", {}, 64, {"qrvl: no command given (see 'qrvl --help')\n"}, {}, {}, {}},
        {"unknown command",
         {"frobnicate"},
         64,
         {"qrvl: unknown command 'frobnicate' (see 'qrvl --help')\n"},
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        MakeInputs(dir.path());
        ToolRun run = RunQrvl(dir.path(), c.args);
        EXPECT_EQ(c.exit, run.exit) << c.name << "\n" << run.err;
        EXPECT_EQ("", run.out) << c.name;
        for (const auto& s : c.errHas)
            EXPECT_NE(std::string::npos, run.err.find(s)) << c.name << ": no '" << s << "' in\n" << run.err;
        for (const auto& s : c.errHasNot)
            EXPECT_EQ(std::string::npos, run.err.find(s)) << c.name << ": '" << s << "' in\n" << run.err;
        EXPECT_EQ(std::string::npos, run.err.find('\r')) << c.name << ": a progress line without a terminal";
        for (const auto& p : c.pages) EXPECT_TRUE(fs::exists(dir / p)) << c.name << ": " << p;
        for (const auto& p : c.noPages) EXPECT_FALSE(fs::exists(dir / p)) << c.name << ": " << p;
        EXPECT_EQ(Good, ReadFile(dir / "notes.html")) << c.name << ": an input was overwritten";
    }
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(QrvlTool, ParallelPagesMatchSerialOnes) {
    TempDir dir;
    MakeInputs(dir.path());
    std::vector<std::string> inputs = {"good.rtf", "open.rtf", "extra.rtf", "tree/one.rtf", "tree/deep/bad.rtf"};
    std::vector<std::string> serial = {"convert", "-q", "-o", "serial"},
                             parallel = {"convert", "-q", "-j", "4", "-o", "parallel"};
    serial.insert(serial.end(), inputs.begin(), inputs.end());
    parallel.insert(parallel.end(), inputs.begin(), inputs.end());
    ToolRun a = RunQrvl(dir.path(), serial);
    ToolRun b = RunQrvl(dir.path(), parallel);
    EXPECT_EQ(3, a.exit); // open.rtf is the first to fail
    EXPECT_EQ(a.exit, b.exit);
    EXPECT_EQ(SortedLines(a.err), SortedLines(b.err));
    for (const char* page : {"good.html", "open.html", "extra.html", "one.html", "bad.html"}) {
        EXPECT_EQ(ReadFile(dir / "serial" / page), ReadFile(dir / "parallel" / page)) << page;
    }
}

TEST(QrvlTool, ProgressLineOnlyOnATerminal) {
    TempDir dir;
    MakeInputs(dir.path());
    ToolRun tty = RunQrvlOnTerminal(dir.path(), {"convert", "-r", "tree", "good.rtf"});
    EXPECT_EQ(3, tty.exit) << tty.err;
    EXPECT_NE(std::string::npos, tty.err.find("\r\033[Kqrvl: 1/4 files, ")) << tty.err;
    EXPECT_NE(std::string::npos, tty.err.find("/s")) << tty.err;
    EXPECT_NE(std::string::npos, tty.err.find("qrvl: 4 files: 3 converted, 1 failed")) << tty.err;

    ToolRun quiet = RunQrvlOnTerminal(dir.path(), {"convert", "-q", "-r", "tree", "good.rtf"});
    EXPECT_EQ(3, quiet.exit);
    EXPECT_EQ(std::string::npos, quiet.err.find("files")) << quiet.err;

    ToolRun pipe = RunQrvl(dir.path(), {"convert", "-r", "tree", "good.rtf"});
    EXPECT_EQ(3, pipe.exit);
    EXPECT_EQ(std::string::npos, pipe.err.find("/4 files")) << pipe.err;
    EXPECT_EQ(std::string::npos, pipe.err.find('\033')) << pipe.err;
}

TEST(QrvlTool, LinesPrintsWhatTheLineReaderGives) {
    struct LinesCase {
        const char* name;
        std::string file; // written as lines.txt
        std::vector<std::string> args;
        int exit;
        std::string out;
        std::string errHas;
    };
    const LinesCase cases[] = {
        {"plain lines", "one\ntwo\n", {"lines", "lines.txt"}, 0, "one\ntwo\n", ""},
        {"CRs dropped, last line without LF", "a\r\nb\rc", {"lines", "lines.txt"}, 0, "a\nbc\n", ""},
        {"empty lines stay", "\n\nx\n", {"lines", "lines.txt"}, 0, "\n\nx\n", ""},
        {"byte 26 ends the file",
         "a\n\x1a"
         "b\n",
         {"lines", "lines.txt"},
         0,
         "a\n",
         ""},
        {"long lines in pieces", "abcdefg\nhi\n", {"lines", "lines.txt", "--size", "4"}, 0, "abc\ndef\ng\nhi\n", ""},
        {"exact fit leaves the LF", "abc\n", {"lines", "--size=4", "lines.txt"}, 0, "abc\n\n", ""},
        {"empty file", "", {"lines", "lines.txt"}, 0, "", ""},
        {"missing file", "", {"lines", "none.txt"}, 8, "", "qrvl: none.txt: InputOpenFailed:"},
        {"a folder", "", {"lines", "."}, 8, "", "qrvl: .: InputOpenFailed:"},
        {"size too small", "x", {"lines", "lines.txt", "--size", "1"}, 64, "", "--size needs a number"},
        {"size not a number", "x", {"lines", "lines.txt", "--size", "many"}, 64, "", "--size needs a number"},
        {"size missing", "x", {"lines", "lines.txt", "--size"}, 64, "", "--size needs a number"},
        {"two files", "x", {"lines", "lines.txt", "lines.txt"}, 64, "", "lines takes one file"},
        {"no file", "x", {"lines"}, 64, "", "lines needs a file"},
        {"unknown option", "x", {"lines", "-x", "lines.txt"}, 64, "", "unknown option '-x'"},
        {"-- ends the options", "x\n", {"lines", "--", "lines.txt"}, 0, "x\n", ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "lines.txt", c.file);
        ToolRun run = RunQrvl(dir.path(), c.args);
        EXPECT_EQ(c.exit, run.exit) << c.name << "\n" << run.err;
        EXPECT_EQ(c.out, run.out) << c.name;
        if (c.errHas.empty()) {
            EXPECT_EQ("", run.err) << c.name;
        } else {
            EXPECT_NE(std::string::npos, run.err.find(c.errHas)) << c.name << ": " << run.err;
        }
    }
}

// AddressSanitizer reserves terabytes of address space, so a limit on it
// stops the tool before it starts.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressLimitsWork = false;
#else
constexpr bool AddressLimitsWork = true;
#endif
#else
constexpr bool AddressLimitsWork = true;
#endif

TEST(QrvlTool, EveryFailureIsOneClearLine) {
    const std::string see = " (see 'qrvl --help')\n";
    const std::string longName(10000 - 4, 'n');
    struct FailureCase {
        const char* name;
        std::vector<std::string> args;
        int exit;
        std::string line; // the whole of stderr
        RunSetup setup;
    };
    const FailureCase cases[] = {
        {"no command", {}, 64, "qrvl: no command given" + see, {}},
        {"unknown command", {"frobnicate"}, 64, "qrvl: unknown command 'frobnicate'" + see, {}},
        {"convert without input", {"convert"}, 64, "qrvl: convert needs an input file" + see, {}},
        {"unknown option", {"convert", "-z", "good.rtf"}, 64, "qrvl: unknown option '-z'" + see, {}},
        {"lines without a file", {"lines"}, 64, "qrvl: lines needs a file" + see, {}},
        {"open without a path", {"open"}, 64, "qrvl: open takes one path" + see, {}},
        {"open with two paths", {"open", "a", "b"}, 64, "qrvl: open takes one path" + see, {}},
        {"open with an option", {"open", "-x"}, 64, "qrvl: unknown option '-x'" + see, {}},
        {"job count out of range",
         {"convert", "-j", "257", "good.rtf"},
         64,
         "qrvl: -j needs a number from 1 to 256" + see,
         {}},
        {"output folder missing", {"convert", "good.rtf", "-o"}, 64, "qrvl: -o needs a folder" + see, {}},
        {"line size missing",
         {"lines", "x.txt", "--size"},
         64,
         "qrvl: --size needs a number from 2 to 1048576" + see,
         {}},
        {"second file for lines", {"lines", "a", "b"}, 64, "qrvl: lines takes one file" + see, {}},
        {"stray closing brace",
         {"convert", "extra.rtf"},
         1,
         "qrvl: extra.rtf: StackUnderflow: a closing brace has no open group\n",
         {}},
        {"group left open",
         {"convert", "open.rtf"},
         3,
         "qrvl: open.rtf: UnmatchedBrace: the input ended with groups still open\n",
         {}},
        {"bad hex digit",
         {"convert", "hex.rtf"},
         4,
         "qrvl: hex.rtf: InvalidHex: a \\' escape is followed by a byte that is not a hex digit\n",
         {}},
        {"input ends after a backslash",
         {"convert", "eof.rtf"},
         7,
         "qrvl: eof.rtf: EndOfFile: the input ended inside a control word\n",
         {}},
        {"missing input",
         {"convert", "none.rtf"},
         8,
         "qrvl: none.rtf: InputOpenFailed: the input file cannot be opened for reading\n",
         {}},
        {"a 10,000-character input path",
         {"convert", longName + ".rtf"},
         8,
         "qrvl: " + longName + ".rtf: InputOpenFailed: the input file cannot be opened for reading\n",
         {}},
        {"full disk",
         {"convert", "good.rtf", "full.html"},
         9,
         "qrvl: good.rtf: OutputOpenFailed: the output file cannot be opened or written\n",
         {}},
        {"lines of a missing file",
         {"lines", "none.txt"},
         8,
         "qrvl: none.txt: InputOpenFailed: the input file cannot be opened for reading\n",
         {}},
        {"lines to a full disk",
         {"lines", "many.txt"},
         74,
         "qrvl: cannot write to standard output\n",
         {"/dev/full", 0}},
        {"out of memory",
         {"convert", "deep.rtf"},
         2,
         "qrvl: deep.rtf: StackOverflow: out of memory\n",
         {nullptr, 64u << 20}},
    };
    TempDir dir;
    MakeInputs(dir.path());
    WriteFile(dir / "hex.rtf", "{\\'zz}");
    WriteFile(dir / "eof.rtf", "{x\\");
    WriteFile(dir / "many.txt", std::string(200000, 'x') + "\n");
    WriteFile(dir / "deep.rtf", std::string(1000000, '{') + "x" + std::string(1000000, '}'));
    fs::create_symlink("/dev/full", dir / "full.html");
    for (const auto& c : cases) {
        if (c.setup.addressSpace != 0 && !AddressLimitsWork) {
            std::printf("note: case \"%s\" not run: this build's sanitizer cannot run under a memory limit\n", c.name);
            continue;
        }
        // An emulator's own address space is not the emulated tool's: the
        // limit would not bound what the tool allocates.
        if (c.setup.addressSpace != 0 && QRVL_CLI_EMULATOR[0] != '\0') {
            std::printf("note: case \"%s\" not run: the tool runs under the emulator %s\n", c.name, QRVL_CLI_EMULATOR);
            continue;
        }
        ToolRun run = RunQrvl(dir.path(), c.args, c.setup);
        EXPECT_EQ(c.exit, run.exit) << c.name;
        EXPECT_TRUE(c.line == run.err) << c.name << ": stderr was\n" << run.err.substr(0, 300);
    }
}

} // namespace
} // namespace qrvl::test

// The built qrvl tool run as a user runs it: exit statuses, messages, the
// pages it writes, many files and folders, parallel jobs, and the progress
// line that only a terminal gets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/rtf_compressor.h"
#include "qrvl.h"
#include "test_support.h"
#include "usage.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

// Starts the built tool in a child process inside a temporary folder, then checks its exit status,
// its output and the files it leaves. RunQrvl sends the streams to files and RunQrvlOnTerminal to
// a pseudo-terminal; both hand the child to ExecQrvl, collect it with WaitFor and return a
// ToolRun. The tests fill the folder first, with MakeInputs or MakeHtml5Inputs, and then walk a
// table of cases. For html5 pages the expected bytes and messages come from Library, which runs
// the same conversion inside the test process, so tool and library are held against each other.
struct ToolRun {
    // Stays -1 when the terminal run could not start a child. 127 means the child could not be set
    // up or the tool not started, and 128 plus a number means a signal ended it.
    int exit = -1;
    std::string out;
    // On a terminal the two streams arrive mixed and are both kept here, with out left empty.
    std::string err;
};

// Runs in the child only, and each path ends in execv or _exit, so the child never goes on with
// the test code. _exit is used because exit would run the parent's exit handlers and flush its
// buffered output a second time.
[[noreturn]] void ExecQrvl(const fs::path& cwd, const std::vector<std::string>& args) {
    // The folder changes before the tool starts, so the relative names in args are looked up in
    // the test's folder. A relative path to the tool would be looked up there too.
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
    // execv wants pointers to writable characters, which the const args cannot give. The copy has
    // to stay alive until execv, as argv points into it.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // execv takes the path as it stands, without a search through PATH, and returns only on
    // failure; the 127 that follows is therefore always an error.
    execv(program.c_str(), argv.data());
    _exit(127);
}

// A wait cut short by a signal is taken up again. A child killed by a signal gives 128 plus its
// number, 137 for signal 9, which cannot be mistaken for the tool's own statuses expected here:
// the highest of them is 74.
int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The defaults describe the plain run: stdout captured, no memory limit, an empty stdin and the
// current user. Cases that need nothing special pass {}.
struct RunSetup {
    const char* stdoutTo = nullptr; // a file for stdout instead of the capture
    rlim_t addressSpace = 0;        // a limit on the tool's memory, 0 for none
    std::string stdinFrom;          // a file (in the run's folder) for stdin; /dev/null when empty
    bool unprivileged = false;      // run as user nobody when root, so permissions hold
};
// stdout and stderr go to files: neither is a terminal.
ToolRun RunQrvl(const fs::path& cwd, const std::vector<std::string>& args, const RunSetup& setup = {}) {
    // The captured streams go to a folder of their own, not the tool's, so they never show up when
    // a test lists the files a run left behind. It is removed on return, after both files have
    // been read.
    TempDir capture;
    auto outPath = capture / "out", errPath = capture / "err";
    pid_t pid = fork();
    if (pid == 0) {
        // The files are opened in the child before it changes folder or user. A relative stdoutTo
        // is therefore taken from the test's own folder, while the stdin name is joined to cwd by
        // hand.
        int out =
            open(setup.stdoutTo != nullptr ? setup.stdoutTo : outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string inPath = setup.stdinFrom.empty() ? std::string("/dev/null") : (cwd / setup.stdinFrom).string();
        int in = open(inPath.c_str(), O_RDONLY);
        // A failed setup ends in 127, which no case expects, so it shows up as a wrong exit
        // status.
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0) _exit(127);
        if (setup.addressSpace != 0) {
            // Soft and hard limit are the same, so the tool cannot raise its own limit again. The
            // limit is set in the child and kept across execv; the test process is not bound by
            // it.
            rlimit limit{setup.addressSpace, setup.addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        constexpr uid_t Nobody = 65534;
        // The order matters: groups and group id go first, because after setuid the process has no
        // right left to change them. When the tests do not run as root nothing is switched, and
        // the permissions already bind the current user. The capture files are open by now, so the
        // new user need not be able to reach their folder.
        if (setup.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(127);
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
    // forkpty gives the child the terminal end as stdin, stdout and stderr, which is what makes
    // the tool see a terminal. The parent reads everything from master.
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) ExecQrvl(cwd, args);
    ToolRun run;
    // Without a child there is nothing to read or to wait for, and the exit of -1 fails the
    // caller's check.
    if (pid < 0) return run;
    char buffer[4096];
    for (;;) {
        // The output is read to its end before the wait. Waiting first could hang for good: a
        // child that fills the terminal's buffer blocks until somebody reads.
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

// Sound RTF with its braces in balance, so it converts without a repair under both profiles.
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
    // Three .rtf files lie in the tree, two of them below a second level, so -r has to go down.
    // The text file beside them has to be passed over.
    WriteFile(dir / "tree/one.rtf", Good);
    WriteFile(dir / "tree/deep/two.rtf", Good);
    WriteFile(dir / "tree/deep/bad.rtf", Open);
    WriteFile(dir / "tree/readme.txt", "not rtf");
    // RTF under the name of a page: its own output name would be notes.html again. Converting it
    // must be refused, or the input would be lost.
    WriteFile(dir / "notes.html", Good);
}

// The text lists hold parts of stderr, so a case names only what it is about. Whole messages are
// compared in EveryFailureIsOneClearLine.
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
    // The summary reads "qrvl: 2 files: ...", so this piece finds it whatever the count. A run
    // over a single file must not print it.
    const std::string summaryMark = " files: ";
    // The exit status is that of the first failing input in command-line order: extra.rtf (1)
    // stands before open.rtf (3), so the batch ends with 1. Cases that need a failure name the
    // legacy profile, since html5 repairs the same faults and succeeds. With two names the ending
    // decides: page.xhtml is taken as the output, while none.rtf counts as a missing input.
    // "tree/../good.rtf" is spelled differently from "good.rtf" but leads to the same page, and
    // the clash has to be noticed all the same.
    const CliCase cases[] = {
        {"single file keeps the plain form", {"convert", "good.rtf"}, 0, {}, {summaryMark}, {"good.html"}, {}},
        {"single failure exits with its status",
         {"convert", "--profile", "legacy", "open.rtf"},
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
         {"convert", "--profile", "legacy", "good.rtf", "extra.rtf", "open.rtf", "also.rtf"},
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
        {"folder needs -r, and says so alone",
         {"convert", "tree"},
         8,
         {"qrvl: tree: InputOpenFailed: is a folder (use -r"},
         {summaryMark},
         {},
         {"tree/one.html"}},
        {"a folder among files is counted",
         {"convert", "tree", "good.rtf"},
         8,
         {"qrvl: tree: InputOpenFailed: is a folder (use -r", "qrvl: 2 files: 1 converted, 1 failed"},
         {},
         {"good.html"},
         {"tree/one.html"}},
        {"a second name that is no file is the output",
         {"convert", "good.rtf", "page.xhtml"},
         0,
         {"qrvl: page.xhtml: warning: taken as the output"},
         {summaryMark, "InputOpenFailed"},
         {"page.xhtml"},
         {"good.html"}},
        {"a missing second .rtf name is an input",
         {"convert", "good.rtf", "none.rtf"},
         8,
         {"qrvl: none.rtf: InputOpenFailed:", "qrvl: 2 files: 1 converted, 1 failed"},
         {"taken as the output"},
         {"good.html"},
         {"none.html"}},
        {"recursive into an output folder",
         {"convert", "--profile", "legacy", "-r", "tree", "-o", "out"},
         3,
         {"qrvl: tree/deep/bad.rtf: UnmatchedBrace:", "qrvl: 3 files: 2 converted, 1 failed (1 UnmatchedBrace)\n"},
         {"readme"},
         {"out/one.html", "out/deep/two.html", "out/deep/bad.html"},
         {"out/readme.html", "tree/one.html"}},
        {"recursive in place",
         {"convert", "--profile", "legacy", "-r", "tree"},
         3,
         {},
         {},
         {"tree/one.html", "tree/deep/two.html"},
         {}},
        {"parallel jobs give the same result",
         {"convert", "--profile", "legacy", "-j", "3", "good.rtf", "extra.rtf", "open.rtf", "also.rtf", "-o", "par"},
         1,
         {"qrvl: extra.rtf: StackUnderflow:", "qrvl: open.rtf: UnmatchedBrace:",
          "qrvl: 4 files: 2 converted, 2 failed (1 StackUnderflow, 1 UnmatchedBrace)\n"},
         {},
         {"par/good.html", "par/also.html"},
         {}},
        {"quiet keeps errors only",
         {"convert", "--profile", "legacy", "-q", "good.rtf", "open.rtf"},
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
        // Each case gets a new folder, so a page left by one cannot satisfy the list of another.
        TempDir dir;
        MakeInputs(dir.path());
        ToolRun run = RunQrvl(dir.path(), c.args);
        EXPECT_EQ(c.exit, run.exit) << c.name << "\n" << run.err;
        // In these cases no page or report goes to standard output, so anything on it is a message
        // on the wrong stream.
        EXPECT_EQ("", run.out) << c.name;
        for (const auto& s : c.errHas)
            EXPECT_NE(std::string::npos, run.err.find(s)) << c.name << ": no '" << s << "' in\n" << run.err;
        for (const auto& s : c.errHasNot)
            EXPECT_EQ(std::string::npos, run.err.find(s)) << c.name << ": '" << s << "' in\n" << run.err;
        // The progress line is redrawn with a carriage return, so a single one in a captured
        // stderr means it was printed to a file.
        EXPECT_EQ(std::string::npos, run.err.find('\r')) << c.name << ": a progress line without a terminal";
        for (const auto& p : c.pages) EXPECT_TRUE(fs::exists(dir / p)) << c.name << ": " << p;
        for (const auto& p : c.noPages) EXPECT_FALSE(fs::exists(dir / p)) << c.name << ": " << p;
        // Checked after every case, not only after the one that names notes.html, because no run
        // here has a reason to write to it.
        EXPECT_EQ(Good, ReadFile(dir / "notes.html")) << c.name << ": an input was overwritten";
    }
}

// Makes two outputs comparable when their lines come in a different order. Only text that ends in
// a newline counts as a line: "b\na\n" gives "a" and "b", and a last piece without its newline is
// left out.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Legacy conversions run in child processes, html5 ones on threads: either
// way the pages are those of one file at a time. html5 messages come in
// command-line order, so the whole of stderr is the same too.
TEST(QrvlTool, ParallelPagesMatchSerialOnes) {
    // sameOrder tells whether the two error texts must be equal as they are, or only after sorting
    // their lines.
    struct ParallelCase {
        const char* profile;
        int exit;
        bool sameOrder;
    };
    // The exit statuses differ because the first failing input does. Under legacy open.rtf fails
    // with 3. Under html5 open.rtf and extra.rtf are repaired, so the first failure is pdf.rtf
    // with 10.
    const ParallelCase cases[] = {{"legacy", 3, false}, {"html5", 10, true}};
    for (const auto& c : cases) {
        TempDir dir;
        MakeInputs(dir.path());
        WriteFile(dir / "pdf.rtf", "%PDF-1.4\n");
        // Files named one by one land directly in the output folder, whatever folder they come
        // from: tree/deep/bad.rtf becomes bad.html. That is why no two inputs here may share a
        // name.
        std::vector<std::string> inputs = {"good.rtf",     "open.rtf",          "extra.rtf", "pdf.rtf",
                                           "tree/one.rtf", "tree/deep/bad.rtf", "also.rtf"};
        // The runs differ in the -j option and the output folder alone. Their messages name inputs
        // and not pages, so the error texts can be compared as they are.
        std::vector<std::string> serial = {"convert", "--profile", c.profile, "-o", "serial"},
                                 parallel = {"convert", "--profile", c.profile, "-j", "4", "-o", "parallel"};
        serial.insert(serial.end(), inputs.begin(), inputs.end());
        parallel.insert(parallel.end(), inputs.begin(), inputs.end());
        ToolRun a = RunQrvl(dir.path(), serial);
        ToolRun b = RunQrvl(dir.path(), parallel);
        EXPECT_EQ(c.exit, a.exit) << c.profile << "\n" << a.err; // the first to fail
        EXPECT_EQ(a.exit, b.exit) << c.profile;
        if (c.sameOrder) {
            EXPECT_EQ(a.err, b.err) << c.profile;
        } else {
            EXPECT_EQ(SortedLines(a.err), SortedLines(b.err)) << c.profile;
        }
        // pdf.html is not in the list, since html5 refuses that input and writes no page for it.
        // The check that the serial page exists comes first and belongs to the comparison: it
        // shows that there was a page to compare.
        for (const char* page : {"good.html", "open.html", "extra.html", "one.html", "bad.html", "also.html"}) {
            EXPECT_TRUE(fs::exists(dir / "serial" / page)) << c.profile << ": " << page;
            EXPECT_EQ(ReadFile(dir / "serial" / page), ReadFile(dir / "parallel" / page)) << c.profile << ": " << page;
        }
    }
}

TEST(QrvlTool, ProgressLineOnlyOnATerminal) {
    TempDir dir;
    MakeInputs(dir.path());
    // tree/deep/bad.rtf is repaired: a warning, and the run succeeds.
    ToolRun tty = RunQrvlOnTerminal(dir.path(), {"convert", "-r", "tree", "good.rtf"});
    EXPECT_EQ(0, tty.exit) << tty.err;
    // The carriage return goes back to the first column and the escape sequence clears the line
    // before it is drawn again. The total of 4 is the three .rtf files under tree plus good.rtf.
    EXPECT_NE(std::string::npos, tty.err.find("\r\033[Kqrvl: 1/4 files, ")) << tty.err;
    EXPECT_NE(std::string::npos, tty.err.find("/s")) << tty.err;
    EXPECT_NE(std::string::npos, tty.err.find("qrvl: tree/deep/bad.rtf: warning: UnmatchedBrace:")) << tty.err;
    EXPECT_NE(std::string::npos, tty.err.find("qrvl: 4 files: 4 converted (1 with repairs), 0 failed")) << tty.err;

    // With -q the terminal stays empty, which covers the repair warning and the summary as well as
    // the progress line.
    ToolRun quiet = RunQrvlOnTerminal(dir.path(), {"convert", "-q", "-r", "tree", "good.rtf"});
    EXPECT_EQ(0, quiet.exit);
    EXPECT_EQ("", quiet.err);

    // The same inputs under legacy, where bad.rtf fails instead of being repaired: the status is
    // 3, and 3 of the 4 files are converted.
    ToolRun pipe = RunQrvl(dir.path(), {"convert", "--profile", "legacy", "-r", "tree", "good.rtf"});
    EXPECT_EQ(3, pipe.exit);
    EXPECT_NE(std::string::npos, pipe.err.find("qrvl: 4 files: 3 converted, 1 failed")) << pipe.err;
    // Only the progress line writes a count such as "1/4 files". The summary has a space before
    // its 4, so this search does not hit it.
    EXPECT_EQ(std::string::npos, pipe.err.find("/4 files")) << pipe.err;
    EXPECT_EQ(std::string::npos, pipe.err.find('\033')) << pipe.err;
}

// Cases with an empty errHas demand an empty stderr, so a needless message fails them just as a
// missing one fails the others.
TEST(QrvlTool, LinesPrintsWhatTheLineReaderGives) {
    struct LinesCase {
        const char* name;
        std::string file; // written as lines.txt
        std::vector<std::string> args;
        int exit;
        std::string out;
        std::string errHas;
    };
    // A size counts one more than the bytes of a piece: with --size 4 the line "abcdefg" comes out
    // as "abc", "def" and "g". When a line fits exactly, its LF is still unread and gives an empty
    // line next, so "abc" prints as "abc\n\n". A CR is dropped wherever it stands, also inside a
    // line, as "b\rc" shows. The literal with byte 26 is split in two because the letter b after
    // \x1a would be read as one more hex digit.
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
        // The file is written for every case, also where the tool is not meant to read it, so a
        // usage error cannot be mixed up with a missing file.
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
// Reached by compilers that answer through __has_feature and do not define the macro above. The
// inner #if stands on its own because a compiler without __has_feature could not read the call in
// the same condition.
constexpr bool AddressLimitsWork = false;
#else
constexpr bool AddressLimitsWork = true;
#endif
#else
// Taken when the compiler knows neither form, in which case the build counts as one without the
// sanitizer.
constexpr bool AddressLimitsWork = true;
#endif

// Compares the whole of stderr, so an extra line or a second message fails a case just as a wrong
// word does. A few cases succeed with a warning or in silence; they are here because their text,
// too, must be exact. All cases share one folder, so none may leave behind a file that changes the
// outcome of a later one.
TEST(QrvlTool, EveryFailureIsOneClearLine) {
    const std::string see = " (see 'qrvl --help')\n";
    // Four characters fewer than 10,000, as the cases add ".rtf". The system refuses such a name
    // as too long before it looks for the file, which gives another reason than a missing file
    // would.
    const std::string longName(10000 - 4, 'n');
    // Both profiles and the lines command have to use this one sentence, so it is built in a
    // single place. Only the reason at its end differs, and that is the system's own text for the
    // error.
    auto cannotRead = [](const std::string& file, const char* why) {
        return "qrvl: " + file + ": InputOpenFailed: the input file cannot be opened for reading: " + why + "\n";
    };
    auto cannotWrite = [](const std::string& file, const char* why) {
        return "qrvl: " + file + ": OutputOpenFailed: the output file cannot be opened or written: " + why + "\n";
    };
    // Permissions bind root only through another user.
    const RunSetup asNobody{.stdoutTo = nullptr, .addressSpace = 0, .stdinFrom = "", .unprivileged = true};
    // The setup comes last and is {} in the cases that need no full disk, other user or memory
    // limit.
    struct FailureCase {
        const char* name;
        std::vector<std::string> args;
        int exit;
        std::string line; // the whole of stderr
        RunSetup setup;
    };
    // Numbers are tried right at their limit, as in 257 jobs where 256 is the most. A failed write
    // has two statuses: convert gives 20 when standard output cannot take the page, and lines
    // gives 74.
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
         {"convert", "--profile", "legacy", "extra.rtf"},
         1,
         "qrvl: extra.rtf: StackUnderflow: a closing brace has no open group\n",
         {}},
        {"group left open",
         {"convert", "--profile", "legacy", "open.rtf"},
         3,
         "qrvl: open.rtf: UnmatchedBrace: the input ended with groups still open\n",
         {}},
        {"bad hex digit",
         {"convert", "--profile", "legacy", "hex.rtf"},
         4,
         "qrvl: hex.rtf: InvalidHex: a \\' escape is followed by a byte that is not a hex digit\n",
         {}},
        {"input ends after a backslash",
         {"convert", "--profile", "legacy", "eof.rtf"},
         7,
         "qrvl: eof.rtf: EndOfFile: the input ended inside a control word\n",
         {}},
        {"missing input", {"convert", "none.rtf"}, 8, cannotRead("none.rtf", "No such file or directory"), {}},
        {"missing input, legacy",
         {"convert", "--profile", "legacy", "none.rtf"},
         8,
         cannotRead("none.rtf", "No such file or directory"),
         {}},
        {"missing input to standard output",
         {"convert", "none.rtf", "-"},
         8,
         cannotRead("none.rtf", "No such file or directory"),
         {}},
        {"a 10,000-character input path",
         {"convert", longName + ".rtf"},
         8,
         cannotRead(longName + ".rtf", "File name too long"),
         {}},
        {"unreadable input", {"convert", "locked.rtf"}, 8, cannotRead("locked.rtf", "Permission denied"), asNobody},
        {"unreadable input, legacy",
         {"convert", "--profile", "legacy", "locked.rtf"},
         8,
         cannotRead("locked.rtf", "Permission denied"),
         asNobody},
        {"a folder without -r",
         {"convert", "tree"},
         8,
         "qrvl: tree: InputOpenFailed: is a folder (use -r to convert the .rtf files in it)\n",
         {}},
        {"full disk", {"convert", "good.rtf", "full.html"}, 9, cannotWrite("full.html", "No space left on device"), {}},
        {"full disk, legacy",
         {"convert", "--profile", "legacy", "good.rtf", "full.html"},
         9,
         cannotWrite("full.html", "No space left on device"),
         {}},
        {"output in a folder nobody may write",
         {"convert", "good.rtf", "shut/page.html"},
         9,
         cannotWrite("shut/page.html", "Permission denied"),
         asNobody},
        {"output in a folder nobody may write, legacy",
         {"convert", "--profile", "legacy", "good.rtf", "shut/page.html"},
         9,
         cannotWrite("shut/page.html", "Permission denied"),
         asNobody},
        {"output under a file",
         {"convert", "good.rtf", "good.rtf/page.html"},
         9,
         cannotWrite("good.rtf/page.html", "Not a directory"),
         {}},
        {"output folder under a file",
         {"convert", "good.rtf", "-o", "good.rtf/pages"},
         9,
         "qrvl: good.rtf/pages: OutputOpenFailed: cannot make the output folder: Not a directory\n",
         {}},
        {"standard output on a full disk",
         {"convert", "good.rtf", "-"},
         20,
         "qrvl: good.rtf: WriteFailed: standard output cannot be written: No space left on device\n",
         {.stdoutTo = "/dev/full", .addressSpace = 0, .stdinFrom = "", .unprivileged = false}},
        {"a second name that is no file is the output",
         {"convert", "good.rtf", "page.xhtml"},
         0,
         "qrvl: page.xhtml: warning: taken as the output: no such file to convert (a page's name ends in .html or "
         ".htm)\n",
         {}},
        {"the same for text",
         {"convert", "--to", "text", "good.rtf", "notes.text"},
         0,
         "qrvl: notes.text: warning: taken as the output: no such file to convert (a text's name ends in .txt)\n",
         {}},
        {"the same, quiet", {"convert", "-q", "good.rtf", "quiet.xhtml"}, 0, "", {}},
        {"an option before --help is read first",
         {"convert", "--bogus", "--help"},
         64,
         "qrvl: unknown option '--bogus'" + see,
         {}},
        {"lines of a missing file", {"lines", "none.txt"}, 8, cannotRead("none.txt", "No such file or directory"), {}},
        {"lines of a folder", {"lines", "tree"}, 8, cannotRead("tree", "Is a directory"), {}},
        {"lines of an unreadable file",
         {"lines", "locked.rtf"},
         8,
         cannotRead("locked.rtf", "Permission denied"),
         asNobody},
        {"lines to a full disk",
         {"lines", "many.txt"},
         74,
         "qrvl: cannot write to standard output\n",
         {.stdoutTo = "/dev/full", .addressSpace = 0, .stdinFrom = "", .unprivileged = false}},
        {"out of memory",
         {"convert", "--profile", "legacy", "deep.rtf"},
         2,
         "qrvl: deep.rtf: StackOverflow: out of memory\n",
         {.stdoutTo = nullptr, .addressSpace = 64u << 20, .stdinFrom = "", .unprivileged = false}},
    };
    TempDir dir;
    MakeInputs(dir.path());
    WriteFile(dir / "hex.rtf", "{\\'zz}");
    WriteFile(dir / "eof.rtf", "{x\\");
    WriteFile(dir / "many.txt", std::string(200000, 'x') + "\n");
    // A million groups, one inside the other. The braces are in balance, so the one thing that can
    // fail is the memory for the open groups, under the 64 MiB limit of its case.
    WriteFile(dir / "deep.rtf", std::string(1000000, '{') + "x" + std::string(1000000, '}'));
    // Writing to /dev/full always fails with "No space left on device". Through the link the
    // device gets a name ending in .html, which the tool accepts as an output.
    fs::create_symlink("/dev/full", dir / "full.html");
    // For nobody: a folder it may enter, a file it may not read, a folder it
    // may not write in.
    fs::permissions(dir.path(), fs::perms::all);
    // The temporary folder may be closed to others, and its subfolder is opened in the same way,
    // so that a case run as nobody fails for the file it is about.
    fs::permissions(dir / "tree", fs::perms::all);
    WriteFile(dir / "locked.rtf", Good);
    // Not even the owner may read it. The case therefore holds in both situations: as root the
    // tool runs as nobody, and otherwise the current user, who owns the file, is turned away as
    // well.
    fs::permissions(dir / "locked.rtf", fs::perms::owner_write);
    fs::create_directory(dir / "shut");
    // Everybody may list and enter the folder, but the owner has no write permission either, for
    // the same reason as with the locked file.
    fs::permissions(dir / "shut", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const auto& c : cases) {
        // The case is passed over with a note on the console, so that a log shows it did not run
        // rather than that it passed.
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
        // A plain truth check is used because one message holds a 10,000-character name; a failed
        // comparison would print it in full, while this one shows the first 300 characters.
        EXPECT_TRUE(c.line == run.err) << c.name << ": stderr was\n" << run.err.substr(0, 300);
        // No case may write good.html: those that read good.rtf either name another output or fail
        // before a page is made.
        EXPECT_FALSE(fs::exists(dir / "good.html")) << c.name << ": an input was converted before the failure";
    }
}

// ---- The html5 face: profiles, formats, options, standard streams, faults.

constexpr const char* Doc = "{\\rtf1\\ansi{\\header Head line\\par}\\pard Caf\\'e9 {\\b bold}\\par}";
// A mail body that wraps its sender's HTML: an event handler and a remote
// image, which the default page leaves out.
constexpr const char* Mail =
    "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag19 <html>}{\\*\\htmltag50 <body>}"
    "{\\*\\htmltag84 <p onclick=\"go()\">}Hello{\\*\\htmltag84 <img src=\"https://example.com/t.png\" alt=\"t\">}"
    "{\\*\\htmltag84 </p>}{\\*\\htmltag59 </body>}{\\*\\htmltag27 </html>}}";

// Receives the output piece by piece and adds each to the string that Library passes as user. The
// data comes with a size and need not end in a zero byte. Returning 0 lets the conversion go on.
int QRVL_LIB_CALL Append(const char* data, std::size_t size, void* user) {
    static_cast<std::string*>(user)->append(data, size);
    return 0;
}

// The status starts at -1, so a run that never took place cannot pass for QRVL_OK. The result
// carries what the messages are built from: the first fault, its offset, its text and the number
// of repairs.
struct LibraryRun {
    int status = -1;
    std::string bytes;
    qrvl_result result = QRVL_RESULT_INIT;
};

// What libqrvl itself makes of rtf with these options.
LibraryRun Library(const std::string& rtf, int profile, int format, unsigned flags) {
    // The initializer fills the whole structure before the three settings go in, so options the
    // tests do not know of keep the library's defaults.
    qrvl_options options = QRVL_OPTIONS_INIT;
    options.profile = profile;
    options.format = format;
    options.flags = flags;
    LibraryRun run;
    run.status = qrvl_convert_memory(rtf.data(), rtf.size(), Append, &run.bytes, &options, &run.result);
    return run;
}

void MakeHtml5Inputs(const fs::path& dir) {
    MakeInputs(dir);
    WriteFile(dir / "doc.rtf", Doc);
    WriteFile(dir / "mail.rtf", Mail);
    // The same mail in compressed form. Its page has to equal that of mail.rtf, which is how the
    // unpacking is checked without a second expected text.
    WriteFile(dir / "body.bin", mail::CompressRtf(Mail));
    WriteFile(dir / "-", Doc); // a file named "-"
}

// Every file under dir, relative, sorted.
std::vector<std::string> FilesUnder(const fs::path& dir) {
    std::vector<std::string> files;
    // Folders are left out, so an empty folder left by a run goes unseen by the comparisons built
    // on this. The sort that follows is needed because the iterator promises no order.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Pairs a command line with the library settings it should amount to. The comparison alone would
// also pass for an option that has no effect on its sample, so changes states whether the bytes
// must differ from the default page.
struct BytesCase {
    const char* name;
    std::vector<std::string> args;
    const char* output; // the file written
    const char* source; // the RTF file the library converts for comparison
    int profile;
    int format;
    unsigned flags;
    bool changes; // the bytes differ from the default page of source
};

TEST(QrvlTool, ConvertWritesWhatTheLibraryWrites) {
    constexpr int H5 = QRVL_PROFILE_HTML5, Legacy = QRVL_PROFILE_LEGACY;
    constexpr int Html = QRVL_FORMAT_HTML, Text = QRVL_FORMAT_TEXT;
    // --strict on a sound file expects no change, since it only matters once there is a fault. The
    // mail options run on mail.rtf, because doc.rtf has no handler or image that could make a
    // difference. An upper-case .TXT is accepted as a text name, and the name is kept as typed.
    const BytesCase cases[] = {
        {"html5 is the default", {"doc.rtf"}, "doc.html", "doc.rtf", H5, Html, 0, false},
        {"html5 and html named",
         {"--profile", "html5", "--to", "html", "doc.rtf"},
         "doc.html",
         "doc.rtf",
         H5,
         Html,
         0,
         false},
        {"legacy page", {"--profile", "legacy", "doc.rtf"}, "doc.html", "doc.rtf", Legacy, Html, 0, true},
        {"legacy with --to html",
         {"--to", "html", "--profile=legacy", "doc.rtf"},
         "doc.html",
         "doc.rtf",
         Legacy,
         Html,
         0,
         true},
        {"text", {"--to", "text", "doc.rtf"}, "doc.txt", "doc.rtf", H5, Text, 0, true},
        {"text, two names", {"--to=text", "doc.rtf", "out/notes.TXT"}, "out/notes.TXT", "doc.rtf", H5, Text, 0, true},
        {"fragment", {"--fragment", "doc.rtf"}, "doc.html", "doc.rtf", H5, Html, QRVL_FLAG_FRAGMENT, true},
        {"headers kept", {"--keep-headers", "doc.rtf"}, "doc.html", "doc.rtf", H5, Html, QRVL_FLAG_KEEP_HEADERS, true},
        {"strict on a sound file",
         {"--strict", "doc.rtf", "page.htm"},
         "page.htm",
         "doc.rtf",
         H5,
         Html,
         QRVL_FLAG_STRICT,
         false},
        {"mail body", {"mail.rtf"}, "mail.html", "mail.rtf", H5, Html, 0, false},
        {"mail body raw", {"--raw-html", "mail.rtf"}, "mail.html", "mail.rtf", H5, Html, QRVL_FLAG_RAW_HTML, true},
        {"mail body with remote images",
         {"--remote-images", "mail.rtf"},
         "mail.html",
         "mail.rtf",
         H5,
         Html,
         QRVL_FLAG_REMOTE_IMAGES,
         true},
        {"mail body as text", {"--to", "text", "mail.rtf"}, "mail.txt", "mail.rtf", H5, Text, 0, true},
        {"compressed mail body", {"body.bin"}, "body.html", "mail.rtf", H5, Html, 0, false},
        {"compressed mail body as text", {"--to", "text", "body.bin"}, "body.txt", "mail.rtf", H5, Text, 0, true},
        {"a file named -", {"./-"}, "-.html", "-", H5, Html, 0, false},
        {"a file named - after --", {"--", "./-", "-.htm"}, "-.htm", "-", H5, Html, 0, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        MakeHtml5Inputs(dir.path());
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = RunQrvl(dir.path(), args);
        EXPECT_EQ(0, run.exit) << c.name << "\n" << run.err;
        EXPECT_EQ("", run.err) << c.name;
        EXPECT_EQ("", run.out) << c.name;
        const std::string rtf = ReadFile(dir / c.source);
        // The input is read back from the folder and not taken from the constants, so tool and
        // library see the same bytes. For body.bin the source is mail.rtf, the text before
        // compression.
        LibraryRun expected = Library(rtf, c.profile, c.format, c.flags);
        // Without a good library run there is nothing to compare with, so the whole test stops,
        // not just this case.
        ASSERT_EQ(QRVL_OK, expected.status) << c.name;
        ASSERT_TRUE(fs::exists(dir / c.output)) << c.name << ": no " << c.output;
        std::string got = ReadFile(dir / c.output);
        EXPECT_FALSE(got.empty()) << c.name;
        EXPECT_EQ(expected.bytes, got) << c.name;
        std::string plain = Library(rtf, H5, Html, 0).bytes;
        EXPECT_EQ(c.changes, got != plain) << c.name << ": the option did not reach the library, or did too much";
        // Only the one output is new: no temporary file is left.
        std::vector<std::string> before;
        {
            // A second folder with the same inputs gives the list from before the run. With the
            // one expected output added, it must match exactly, so a stray or a missing file both
            // show.
            TempDir fresh;
            MakeHtml5Inputs(fresh.path());
            before = FilesUnder(fresh.path());
        }
        before.push_back(fs::path(c.output).string());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(before, FilesUnder(dir.path())) << c.name;
    }
    // The html5 page is not the legacy one, and the text has no markup.
    EXPECT_EQ(0u, Library(Doc, H5, Html, 0).bytes.rfind("<!DOCTYPE html>", 0));
    // The sample has no "<" in its own text, so one in the result could only come from markup.
    EXPECT_EQ(std::string::npos, Library(Doc, H5, Text, 0).bytes.find('<'));
}

// source and output say what to expect. A null source means that the run must fail and write
// nothing; a null output means that the bytes belong on stdout.
struct StreamCase {
    const char* name;
    std::vector<std::string> args;
    const char* stdinFrom; // "" for none
    int exit;
    const char* source; // what the library converts for the expected bytes
    unsigned flags;
    int profile;
    int format;
    const char* output; // nullptr: the bytes go to stdout; else to this file
};

TEST(QrvlTool, DashIsStandardInputOrOutput) {
    constexpr int H5 = QRVL_PROFILE_HTML5, Legacy = QRVL_PROFILE_LEGACY;
    constexpr int Html = QRVL_FORMAT_HTML, Text = QRVL_FORMAT_TEXT;
    // A bare "-" is a stream, while "./-" is the file of that name. That case puts mail.rtf on
    // stdin but expects the page of the file, so reading the wrong one gives other bytes. Strict
    // failure is tried from stdin and from a file, as in both the output must hold back until the
    // conversion has succeeded.
    const StreamCase cases[] = {
        {"- reads stdin and writes stdout", {"-"}, "doc.rtf", 0, "doc.rtf", 0, H5, Html, nullptr},
        {"a file to stdout", {"doc.rtf", "-"}, "", 0, "doc.rtf", 0, H5, Html, nullptr},
        {"stdin to a file", {"-", "piped.html"}, "doc.rtf", 0, "doc.rtf", 0, H5, Html, "piped.html"},
        {"text to stdout", {"--to", "text", "-"}, "doc.rtf", 0, "doc.rtf", 0, H5, Text, nullptr},
        {"legacy through the pipes", {"--profile", "legacy", "-"}, "doc.rtf", 0, "doc.rtf", 0, Legacy, Html, nullptr},
        {"legacy stdin to a file",
         {"--profile", "legacy", "-", "p.html"},
         "doc.rtf",
         0,
         "doc.rtf",
         0,
         Legacy,
         Html,
         "p.html"},
        {"compressed body on stdin", {"-"}, "body.bin", 0, "mail.rtf", 0, H5, Html, nullptr},
        {"raw mail body to stdout",
         {"--raw-html", "mail.rtf", "-"},
         "",
         0,
         "mail.rtf",
         QRVL_FLAG_RAW_HTML,
         H5,
         Html,
         nullptr},
        {"the file named - is not stdin", {"./-", "-"}, "mail.rtf", 0, "-", 0, H5, Html, nullptr},
        {"a repaired file to stdout", {"open.rtf", "-"}, "", 0, "open.rtf", 0, H5, Html, nullptr},
        {"strict failure writes nothing", {"--strict", "-"}, "open.rtf", 3, nullptr, 0, H5, Html, nullptr},
        {"strict failure from a file writes nothing",
         {"--strict", "open.rtf", "-"},
         "",
         3,
         nullptr,
         0,
         H5,
         Html,
         nullptr},
        {"refused input writes nothing", {"-"}, "tree/readme.txt", 10, nullptr, 0, H5, Html, nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir;
        MakeHtml5Inputs(dir.path());
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunSetup setup;
        // An empty name stands for no input and becomes /dev/null in RunQrvl. It must not be a
        // null pointer, because it is turned into a string here.
        setup.stdinFrom = c.stdinFrom;
        ToolRun run = RunQrvl(dir.path(), args, setup);
        EXPECT_EQ(c.exit, run.exit) << c.name << "\n" << run.err;
        // The failing cases check only that stdout stayed empty and that there was a message. Its
        // exact text is compared in the test of faults and refusals.
        if (c.source == nullptr) {
            EXPECT_EQ("", run.out) << c.name;
            EXPECT_NE("", run.err) << c.name;
            continue;
        }
        LibraryRun expected = Library(ReadFile(dir / c.source), c.profile, c.format, c.flags);
        ASSERT_EQ(QRVL_OK, expected.status) << c.name;
        // When the page goes to a file, stdout has to be empty, so bytes sent to both places are
        // caught.
        if (c.output == nullptr) {
            EXPECT_EQ(expected.bytes, run.out) << c.name;
        } else {
            EXPECT_EQ("", run.out) << c.name;
            EXPECT_EQ(expected.bytes, ReadFile(dir / c.output)) << c.name;
        }
    }
}

// "qrvl: FILE: warning: Name: sentence (at byte N; K faults repaired)\n",
// from what the library reports about rtf.
std::string WarningLine(const std::string& file, const std::string& rtf, int fault) {
    // Runs without the strict flag, so a repaired fault still gives QRVL_OK and the fault is found
    // in the result. The caller states which fault it expects, which keeps a wrong sample from
    // producing a matching but meaningless line.
    LibraryRun lib = Library(rtf, QRVL_PROFILE_HTML5, QRVL_FORMAT_HTML, 0);
    EXPECT_EQ(QRVL_OK, lib.status) << file;
    EXPECT_EQ(fault, lib.result.first_fault) << file;
    EXPECT_NE(std::string(""), lib.result.first_fault_message) << file;
    // One repair reads "1 fault repaired", other counts "faults". The offset comes from the
    // library's result and is not written into the tests.
    return "qrvl: " + file + ": warning: " + qrvl_status_name(fault) + ": " + lib.result.first_fault_message +
           " (at byte " + std::to_string(lib.result.first_fault_offset) + "; " + std::to_string(lib.result.repairs) +
           (lib.result.repairs == 1 ? " fault" : " faults") + " repaired)\n";
}

// The line of --strict: the fault that failed, told by its status's text,
// and where it is.
std::string StrictLine(const std::string& file, const std::string& rtf) {
    // Under the strict flag the conversion ends at its first fault, so status and first fault must
    // be the same. The message therefore uses the text of the status and counts no repairs.
    LibraryRun lib = Library(rtf, QRVL_PROFILE_HTML5, QRVL_FORMAT_HTML, QRVL_FLAG_STRICT);
    EXPECT_EQ(lib.status, lib.result.first_fault) << file;
    return "qrvl: " + file + ": " + qrvl_status_name(lib.status) + ": " + qrvl_status_text(lib.status) + " (at byte " +
           std::to_string(lib.result.first_fault_offset) + ")\n";
}

TEST(QrvlTool, FaultsWarnRefusalsFailStrictLeavesNothing) {
    // Made once, before the table, because several cases expect them alone or as part of a longer
    // text.
    const std::string openLine = WarningLine("open.rtf", Open, QRVL_UNMATCHED_BRACE);
    const std::string extraLine = WarningLine("extra.rtf", Extra, QRVL_STACK_UNDERFLOW);
    // pages and noPages also serve the check for leftovers: a failing case that lists no page must
    // leave the folder exactly as it was.
    struct FaultCase {
        const char* name;
        std::vector<std::string> args;
        int exit;
        std::string err; // the whole of stderr; a prefix when it ends in "..."
        std::vector<std::string> pages;
        std::vector<std::string> noPages;
    };
    // With two jobs the warning for extra.rtf still comes before that for open.rtf, as the order
    // is that of the command line and not of finishing. A repair leaves the exit status at 0, and
    // the summary counts it apart, "3 converted (2 with repairs)". A refused file in a batch fails
    // alone: good.rtf after it is still converted, while the status stays 10.
    const FaultCase cases[] = {
        {"a repaired fault warns and succeeds", {"open.rtf"}, 0, openLine, {"open.html"}, {}},
        {"one line per file, in order",
         {"-j", "2", "extra.rtf", "good.rtf", "open.rtf"},
         0,
         extraLine + openLine + "qrvl: 3 files: 3 converted (2 with repairs), 0 failed\n",
         {"extra.html", "good.html", "open.html"},
         {}},
        {"-q keeps warnings out", {"-q", "open.rtf", "good.rtf"}, 0, "", {"open.html", "good.html"}, {}},
        {"strict fails on the first fault",
         {"--strict", "open.rtf"},
         3,
         StrictLine("open.rtf", Open),
         {},
         {"open.html"}},
        {"strict in a batch",
         {"--strict", "good.rtf", "extra.rtf"},
         1,
         StrictLine("extra.rtf", Extra) + "qrvl: 2 files: 1 converted, 1 failed (1 StackUnderflow)\n",
         {"good.html"},
         {"extra.html"}},
        {"strict keeps an earlier page",
         {"--strict", "open.rtf", "kept.html"},
         3,
         StrictLine("open.rtf", Open),
         {"kept.html"},
         {}},
        {"PDF is refused",
         {"pdf.rtf"},
         10,
         "qrvl: pdf.rtf: NotRtf: the input is a PDF document, not RTF\n",
         {},
         {"pdf.html"}},
        {"ZIP is refused",
         {"zip.rtf"},
         10,
         "qrvl: zip.rtf: NotRtf: the input is a zip archive, not RTF\n",
         {},
         {"zip.html"}},
        {"text that is not RTF is refused",
         {"--to", "text", "tree/readme.txt", "-"},
         10,
         "qrvl: tree/readme.txt: NotRtf: the input is plain text, not RTF\n",
         {},
         {}},
        {"a Compound File is refused", {"doc.msg"}, 26, "qrvl: doc.msg: CompoundFile: ...", {}, {"doc.html"}},
        {"TNEF is refused", {"winmail.dat"}, 27, "qrvl: winmail.dat: Tnef: ...", {}, {"winmail.html"}},
        {"a refusal does not stop the batch",
         {"pdf.rtf", "good.rtf"},
         10,
         "qrvl: pdf.rtf: NotRtf: the input is a PDF document, not RTF\nqrvl: 2 files: 1 converted, 1 failed (1 "
         "NotRtf)\n",
         {"good.html"},
         {"pdf.html"}},
        {"a missing input",
         {"--to", "text", "none.rtf"},
         8,
         "qrvl: none.rtf: InputOpenFailed: the input file cannot be opened for reading: No such file or directory\n",
         {},
         {"none.txt"}},
        {"a page never replaces its input",
         {"--to", "text", "tree/readme.txt"},
         9,
         "qrvl: tree/readme.txt: OutputOpenFailed: the output would replace the input\n",
         {},
         {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        MakeHtml5Inputs(dir.path());
        // RTF follows after the PDF header, as it does after the zip header below. The input must
        // be judged by how it starts and not by RTF found further on.
        WriteFile(dir / "pdf.rtf", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj {\\rtf1 x}");
        // The length is given because the header holds zero bytes, at which the string would
        // otherwise end. The two samples below need it for the same reason or to fix the size of
        // their signature.
        WriteFile(dir / "zip.rtf", std::string("PK\x03\x04\x14\0\0\0", 8) + "{\\rtf1 x}");
        WriteFile(dir / "doc.msg", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
        WriteFile(dir / "winmail.dat", std::string("\x78\x9F\x3E\x22\x01\x00", 6) + std::string(64, '\0'));
        // One case names this file as its output and fails. It is compared after every case, so a
        // failed run that empties or replaces an existing page is caught.
        WriteFile(dir / "kept.html", "earlier page");
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Taken after the last sample is written and before the tool runs; otherwise the samples
        // themselves would count as leftovers.
        auto before = FilesUnder(dir.path());
        ToolRun run = RunQrvl(dir.path(), args);
        EXPECT_EQ(c.exit, run.exit) << c.name << "\n" << run.err;
        // An expected text ending in "..." is a prefix. What follows is left open, except that
        // there must be exactly one line and that it must speak of RTF.
        if (c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0) {
            std::string prefix = c.err.substr(0, c.err.size() - 3);
            EXPECT_EQ(0u, run.err.rfind(prefix, 0)) << c.name << ": stderr was\n" << run.err;
            EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << c.name << ": " << run.err;
            EXPECT_NE(std::string::npos, run.err.find("RTF")) << c.name << ": " << run.err;
        } else {
            EXPECT_EQ(c.err, run.err) << c.name;
        }
        for (const auto& p : c.pages) EXPECT_TRUE(fs::exists(dir / p)) << c.name << ": " << p;
        for (const auto& p : c.noPages) EXPECT_FALSE(fs::exists(dir / p)) << c.name << ": " << p;
        EXPECT_EQ("earlier page", ReadFile(dir / "kept.html")) << c.name;
        // Batches that fail in part are left out here, since their good inputs do write pages.
        if (c.exit != 0 && c.pages.empty()) {
            EXPECT_EQ(before, FilesUnder(dir.path())) << c.name << ": a failure left a file behind";
        }
    }
}

TEST(QrvlTool, Html5OptionsAndNamesAreCheckedFirst) {
    const std::string see = " (see 'qrvl --help')\n";
    // The common end of the message for each option that legacy cannot honour. The option's own
    // name is put in front in the cases.
    const std::string legacyOnly = " needs the html5 profile: --profile legacy writes qrvl0032's page only" + see;
    struct UsageCase {
        std::vector<std::string> args;
        std::string err;
    };
    // The clash with legacy is tried with the profile before and after the other option, so the
    // check cannot depend on their order. "doc.txt" is refused as a page name though --to text
    // would take it, and "doc.HTML" the other way round. The hint for -o follows the format too:
    // it proposes OUTPUT.html, or OUTPUT.txt with --to text.
    const UsageCase cases[] = {
        {{"--profile", "legacy", "--to", "text", "doc.rtf"}, "qrvl: --to text" + legacyOnly},
        {{"--fragment", "--profile", "legacy", "doc.rtf"}, "qrvl: --fragment" + legacyOnly},
        {{"--profile", "legacy", "--strict", "doc.rtf"}, "qrvl: --strict" + legacyOnly},
        {{"--profile", "legacy", "--keep-headers", "doc.rtf"}, "qrvl: --keep-headers" + legacyOnly},
        {{"--profile", "legacy", "--raw-html", "doc.rtf"}, "qrvl: --raw-html" + legacyOnly},
        {{"--remote-images", "--profile", "legacy", "doc.rtf"}, "qrvl: --remote-images" + legacyOnly},
        {{"--profile", "legacy", "--images", "pics", "doc.rtf"}, "qrvl: --images" + legacyOnly},
        {{"--images", "pics", "doc.rtf", "-"},
         "qrvl: --images writes pictures as files linked from a page file: not with standard output" + see},
        {{"--images", "pics", "-"},
         "qrvl: --images writes pictures as files linked from a page file: not with standard output" + see},
        {{"--profile", "html4", "doc.rtf"}, "qrvl: --profile needs html5 or legacy" + see},
        {{"--to", "pdf", "doc.rtf"}, "qrvl: --to needs html, text or markdown" + see},
        {{"--fragment=yes", "doc.rtf"}, "qrvl: unknown option '--fragment=yes'" + see},
        {{"doc.rtf", "doc.txt"},
         "qrvl: 'doc.txt' is no name for a page: the output ends in .html or .htm, or is - for standard output "
         "(--to text writes .txt)" +
             see},
        {{"--to", "text", "doc.rtf", "doc.HTML"},
         "qrvl: 'doc.HTML' is no name for text: with --to text the output ends in .txt, or is - for standard output" +
             see},
        {{"-", "doc.rtf", "also.rtf"}, "qrvl: - (standard input) is converted alone: qrvl convert - [OUTPUT]" + see},
        {{"doc.rtf", "-", "also.rtf"}, "qrvl: - (standard input) is converted alone: qrvl convert - [OUTPUT]" + see},
        {{"-r", "-"}, "qrvl: - (standard input) is converted alone: qrvl convert - [OUTPUT]" + see},
        {{"-o", "out", "-"}, "qrvl: - (standard input) has no name to write into -o: qrvl convert - OUTPUT.html" + see},
        {{"--to", "text", "-o", "out", "-"},
         "qrvl: - (standard input) has no name to write into -o: qrvl convert - OUTPUT.txt" + see},
    };
    for (const auto& c : cases) {
        TempDir dir;
        MakeHtml5Inputs(dir.path());
        // Compared after the run to show that the command line is checked as a whole before any
        // file is written, even where a valid input is named.
        auto before = FilesUnder(dir.path());
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = RunQrvl(dir.path(), args);
        std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(64, run.exit) << label;
        EXPECT_EQ(c.err, run.err) << label;
        EXPECT_EQ("", run.out) << label;
        EXPECT_EQ(before, FilesUnder(dir.path())) << label << ": a usage error wrote a file";
    }
}

// --images: pictures as files in a tree under the folder that mirrors the
// pages' tree, linked by paths relative to each page; bytes that are not what
// the document says get a neutral name and the page the placeholder.
TEST(QrvlTool, ImagesAreFilesInATreeLinkedFromThePages) {
    // The marker bytes and the letters are separate strings because A, like B below, is a hex
    // digit and would be read as part of the escape \xE0. The differing letters tell the two
    // pictures apart in the files written.
    const std::string jpegA = "\xFF\xD8\xFF\xE0" + std::string("AAAA");
    const std::string jpegB = "\xFF\xD8\xFF\xE0" + std::string("BBBB");
    // Writes two digits per byte, the high half first, so 0xD8 becomes "d8". The loop variable is
    // unsigned: as a signed char a byte above 127 would turn negative and index outside the
    // digits.
    auto hex = [](const std::string& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string h;
        for (unsigned char c : bytes) (h += digits[c >> 4]) += digits[c & 15];
        return h;
    };
    // Holds the same bytes twice, once declared as JPEG and once as PNG. The first is true and
    // gives a picture numbered 1; the second is not what it claims and tests the neutral name and
    // the placeholder.
    auto doc = [&](const std::string& jpeg) {
        return "{\\rtf1{\\pict\\jpegblip " + hex(jpeg) + "}{\\pict\\pngblip " + hex(jpeg) + "}\\par}";
    };
    TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "tree/deep");
    WriteFile(dir / "a/report.rtf", doc(jpegA));
    WriteFile(dir / "b/report.rtf", doc(jpegB));
    WriteFile(dir / "tree/deep/r\xC3\xA9sum\xC3\xA9 1.rtf", doc(jpegA));
    // The closing brace is missing, and it is missing after the picture. The strict run therefore
    // meets a complete picture before the fault that makes it fail.
    WriteFile(dir / "strict.rtf", "{\\rtf1{\\pict\\jpegblip " + hex(jpegA) + "}\\par");

    // Two reports of one name: one tree each, no collision.
    ToolRun run = RunQrvl(dir.path(), {"convert", "-q", "--images", "pics", "a/report.rtf", "b/report.rtf"});
    EXPECT_EQ(0, run.exit) << run.err;
    EXPECT_EQ(jpegA, ReadFile(dir / "pics/a/report-1.jpg"));
    EXPECT_EQ(jpegB, ReadFile(dir / "pics/b/report-1.jpg"));
    EXPECT_EQ(jpegA, ReadFile(dir / "pics/a/report-2.bin")); // said to be PNG: not labelled as one
    const std::string page = ReadFile(dir / "a/report.html");
    // The page lies in a, so its link has to go up one folder before it can enter pics.
    EXPECT_NE(std::string::npos, page.find("<img src=\"../pics/a/report-1.jpg\" alt=\"\">")) << page;
    EXPECT_EQ(std::string::npos, page.find("report-2.bin")) << page;
    EXPECT_NE(std::string::npos, page.find("alt=\"picture (unreadable)\"")) << page;
    EXPECT_NE(std::string::npos, ReadFile(dir / "b/report.html").find("src=\"../pics/b/report-1.jpg\""));

    // A page in the current folder links the pictures from there.
    WriteFile(dir / "here.rtf", doc(jpegA));
    run = RunQrvl(dir.path(), {"convert", "-q", "--images", "pics", "here.rtf"});
    EXPECT_EQ(0, run.exit) << run.err;
    EXPECT_EQ(jpegA, ReadFile(dir / "pics/here-1.jpg"));
    // Here page and picture folder share a parent, so the link needs no step up.
    EXPECT_NE(std::string::npos, ReadFile(dir / "here.html").find("<img src=\"pics/here-1.jpg\""));

    // Under -o the tree is the one under -o; names are URL-encoded in links.
    run = RunQrvl(dir.path(), {"convert", "-q", "-r", "-o", "out", "--images", "out/img", "tree"});
    EXPECT_EQ(0, run.exit) << run.err;
    // The document's own name ends in 1 and the picture number follows it, hence "1-1". On disk
    // the name keeps its raw bytes; only the link is encoded, where the two bytes of the accented
    // letter become %C3%A9 and the space %20.
    EXPECT_EQ(jpegA, ReadFile(dir / "out/img/deep/r\xC3\xA9sum\xC3\xA9 1-1.jpg"));
    EXPECT_NE(
        std::string::npos,
        ReadFile(dir / "out/deep/r\xC3\xA9sum\xC3\xA9 1.html").find("src=\"../img/deep/r%C3%A9sum%C3%A9%201-1.jpg\""));

    // A page that fails leaves no pictures behind.
    run = RunQrvl(dir.path(), {"convert", "-q", "--strict", "--images", "strictpics", "strict.rtf"});
    EXPECT_EQ(3, run.exit) << run.err;
    EXPECT_FALSE(fs::exists(dir / "strict.html"));
    // An empty folder may stay behind, but no file in it.
    EXPECT_TRUE(!fs::exists(dir / "strictpics") || FilesUnder(dir / "strictpics").empty());
}

// Where the html5 page goes when its name is a link, a device or long: the
// temporary file that becomes the page never replaces a link, never stands
// in for a device, and fits in a file name.
TEST(QrvlTool, Html5OutputIsReplacedOnlyWhenConverted) {
    TempDir dir;
    MakeHtml5Inputs(dir.path());
    const std::string page = Library(Doc, QRVL_PROFILE_HTML5, QRVL_FORMAT_HTML, 0).bytes;
    fs::create_directories(dir / "real");
    WriteFile(dir / "real/page.html", "old");
    // The target is relative to the folder of the link, not to that of the test process.
    fs::create_symlink("real/page.html", dir / "link.html");
    fs::create_symlink("/dev/null", dir / "null.html");
    // With ".html" the page's name has 245 bytes, which leaves ten of the 255 that Linux file
    // systems commonly allow. A temporary name that simply added a longer ending would not fit.
    const std::string longName(240, 'n');
    WriteFile(dir / (longName + ".rtf"), Doc);

    // This run has to come before the successful one below: it shows that the old page survives a
    // failure, which could not be seen once the page had been replaced.
    ToolRun failed = RunQrvl(dir.path(), {"convert", "--strict", "open.rtf", "link.html"});
    EXPECT_EQ(3, failed.exit) << failed.err;
    EXPECT_EQ("old", ReadFile(dir / "real/page.html"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.html"));

    ToolRun linked = RunQrvl(dir.path(), {"convert", "doc.rtf", "link.html"});
    EXPECT_EQ(0, linked.exit) << linked.err;
    // Link and target are checked apart. A page moved over the link would have the right content
    // when read by this name, but would leave real/page.html old.
    EXPECT_TRUE(fs::is_symlink(dir / "link.html"));
    EXPECT_EQ(page, ReadFile(dir / "real/page.html"));

    ToolRun device = RunQrvl(dir.path(), {"convert", "doc.rtf", "null.html"});
    EXPECT_EQ(0, device.exit) << device.err;
    EXPECT_TRUE(fs::is_symlink(dir / "null.html"));
    // This check follows the link, unlike the one before it, so together they show that the link
    // is still there and still leads to a device.
    EXPECT_TRUE(fs::is_character_file(dir / "null.html"));

    ToolRun longRun = RunQrvl(dir.path(), {"convert", longName + ".rtf"});
    EXPECT_EQ(0, longRun.exit) << longRun.err;
    EXPECT_EQ(page, ReadFile(dir / (longName + ".html")));

    // The marker is part of the tool's temporary names. The folder is searched once at the end and
    // so covers all four runs, the failed one included.
    for (const auto& name : FilesUnder(dir.path()))
        EXPECT_EQ(std::string::npos, name.find(".qrvl-")) << "a temporary file was left: " << name;
}

// -h and --help after any command print that command's help on stdout and
// convert nothing.
TEST(QrvlTool, EveryCommandTakesHelp) {
    // has and hasNot prove that the right help was printed, independent of the comparison with
    // CommandHelpText, which would also pass if every command gave one and the same text.
    struct HelpCase {
        std::vector<std::string> args;
        const char* command; // whose help
        const char* has;     // a line only that help holds
        const char* hasNot;  // a line of another command's help
    };
    // "good.rtf --help -z" gives help and no error, because reading stops at --help before the
    // unknown option is met. "lines -h none.txt" likewise never tries to open the missing file.
    // For the tool without a command the help goes by the name "qrvl".
    const HelpCase cases[] = {
        {{"convert", "--help"}, "convert", "--no-style", "qrvl lines FILE"},
        {{"convert", "-h"}, "convert", "--output-dir DIR", "qrvl open PATH"},
        {{"convert", "good.rtf", "--help", "-z"}, "convert", "Exit status of convert", "qrvl lines FILE"},
        {{"lines", "--help"}, "lines", "qrvl lines FILE [--size N]", "--output-dir"},
        {{"lines", "-h", "none.txt"}, "lines", "Exit status: 0; 8 when FILE", "qrvl open PATH"},
        {{"open", "--help"}, "open", "qrvl open PATH", "qrvl convert"},
        {{"open", "-h"}, "open", "NETSCAPE", "--size"},
        {{"--help"}, "qrvl", "qrvl COMMAND --help", "Exit status: 0; 8"},
        {{"-h"}, "qrvl", "qrvl lines FILE", "Exit status: 0; 8"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        MakeInputs(dir.path());
        ToolRun run = RunQrvl(dir.path(), c.args);
        std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(0, run.exit) << label;
        EXPECT_EQ("", run.err) << label;
        EXPECT_EQ(cli::CommandHelpText(c.command), run.out) << label;
        EXPECT_NE(std::string::npos, run.out.find(c.has)) << label;
        EXPECT_EQ(std::string::npos, run.out.find(c.hasNot)) << label;
        // A name given before --help must not be converted either.
        EXPECT_FALSE(fs::exists(dir / "good.html")) << label;
    }
}

// --report: a line per input in order, to a file or standard output, also
// with -j; a report that cannot be written fails before any conversion.
TEST(QrvlTool, ReportHasALinePerInput) {
    TempDir dir;
    MakeInputs(dir.path());
    const std::string good = R"("status":0,"name":"Ok","repairs":0,"first_fault":null})";
    // Stops before the fault's text and offset, so the case depends only on the code and its name.
    // The html5 profile repairs the file, which is why the status is 0 although a fault is given.
    const std::string open = R"("status":0,"name":"Ok","repairs":1,"first_fault":{"code":3,"name":"UnmatchedBrace",)";
    const std::string missing = R"("status":8,"name":"InputOpenFailed","repairs":0,"first_fault":{"code":8,)";
    // Both rounds write the same report file. The count of exactly three lines in the second round
    // therefore also shows that an earlier report is replaced and not added to.
    for (const char* jobs : {"1", "3"}) {
        ToolRun run = RunQrvl(dir.path(), {"convert", "-q", "-j", jobs, "good.rtf", "open.rtf", "none.rtf", "-o", "out",
                                           "--report", "r.jsonl"});
        // open.rtf is repaired, so the first input to fail is the missing one, and its status
        // becomes that of the run.
        EXPECT_EQ(QRVL_INPUT_OPEN_FAILED, run.exit) << run.err;
        const std::string lines = ReadFile(dir / "r.jsonl");
        const std::string expected = R"({"path":"good.rtf","output":"out/good.html",)" + good + "\n" +
                                     R"({"path":"open.rtf","output":"out/open.html",)" + open;
        // The match has to be at the very start of the file and spans two lines, which fixes the
        // order of the inputs also with three jobs.
        EXPECT_EQ(0u, lines.find(expected)) << lines;
        EXPECT_NE(std::string::npos, lines.find(R"({"path":"none.rtf","output":"out/none.html",)" + missing)) << lines;
        EXPECT_EQ(3, std::count(lines.begin(), lines.end(), '\n')) << lines;
    }
    ToolRun toStdout = RunQrvl(dir.path(), {"convert", "good.rtf", "--report", "-"});
    EXPECT_EQ(0, toStdout.exit) << toStdout.err;
    // The comparison is for equality: with the report on stdout nothing else may be printed there,
    // while the page still goes to good.html.
    EXPECT_EQ(R"({"path":"good.rtf","output":"good.html",)" + good + "\n", toStdout.out);

    // Makes sure that a page found at the end could only come from the next run. Removing a file
    // that does not exist is no error.
    fs::remove(dir / "also.html");
    ToolRun unwritable = RunQrvl(dir.path(), {"convert", "also.rtf", "--report", "no/such/folder/r.jsonl"});
    EXPECT_EQ(QRVL_OUTPUT_OPEN_FAILED, unwritable.exit);
    EXPECT_NE(std::string::npos, unwritable.err.find("no/such/folder/r.jsonl: OutputOpenFailed")) << unwritable.err;
    EXPECT_FALSE(fs::exists(dir / "also.html"));
}

} // namespace
} // namespace qrvl::test

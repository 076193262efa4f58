// The one command-line parser of the qrvl tool, on a table with every kind
// of option; the commands' own tables; the help text made from them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert_options.h"
#include "lines_command.h"
#include "manual.h"
#include "open_command.h"
#include "options.h"
#include "test_support.h"
#include "usage.h"

namespace qrvl::test {
namespace {

using namespace qrvl::cli;

// Drives the table-driven option parser and the texts made from the same rows. Events runs
// ParseOptions over TestRows and logs each handler call as a string, so one comparison covers ids,
// values and order, also for a line that stops at a fault. The tables of convert, lines and open
// are then checked for rows the parser or its handler could not tell apart. Last come the texts
// built from rows: value errors, aligned help, and the roff synopsis, option entries and page,
// compared with literal strings or searched for each option.
enum TestId : int { Flag, Dir, Count, Format, LongOnly, ShortOnly };

// The null pointer ends the list, as no count is kept beside it. That lets Formats + 1 stand for a
// shorter list in the value error test. The place in the list is also the number handed over for a
// choice: "html" is 0, "md" is 2.
constexpr const char* Formats[] = {"html", "text", "md", nullptr};

// Fields left out keep their defaults, so a row without a value kind is a plain flag. One row
// lacks a short name and one a long name on purpose, because error messages pick between the two.
// The limits 2 to 40 make 1 and 41 the nearest bad numbers, and -5 to 5 lets a value itself begin
// with a dash.
constexpr OptionSpec TestRows[] = {
    {.shortName = 'f', .longName = "flag", .id = Flag},
    {.shortName = 'd', .longName = "dir", .id = Dir, .value = OptionValue::Text, .needs = "a folder"},
    {.shortName = 'n', .longName = "count", .id = Count, .value = OptionValue::Number, .low = 2, .high = 40},
    {.longName = "to", .id = Format, .value = OptionValue::Choice, .choices = Formats},
    {.longName = "long-only", .id = LongOnly},
    {.shortName = 's', .id = ShortOnly, .value = OptionValue::Number, .low = -5, .high = 5},
};

// What the handler saw, one entry per call: "operand:TEXT" or "ID=TEXT/NUMBER".
std::vector<std::string> Events(std::vector<std::string> args, std::string& error) {
    // The pointers go into the strings of args, which was taken by value and lives until the
    // return. No null pointer is added at the end: the count passed to ParseOptions is the only
    // bound.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::vector<std::string> events;
    // The 0 starts the parse at the first string, since these argument lists hold no program name.
    // An empty result means the whole line was accepted.
    error = ParseOptions(
        static_cast<int>(argv.size()), argv.data(), 0, TestRows, [&](int id, const OptionArg& arg) -> std::string {
            // The refusal comes before the push, so a refused operand leaves no event: "a",
            // "stop", "b" logs only "operand:a", and the returned text becomes the error of the
            // parse.
            if (id == OperandId) {
                if (arg.text == "stop") return "handler refused 'stop'";
                events.push_back("operand:" + std::string(arg.text));
            } else {
                // Text and number are both logged, so a wrong one shows even where the other is
                // right. With Format as 3, "--to=md" gives "3=md/2", and a flag gives an empty
                // text and 0, as in "0=/0".
                events.push_back(std::to_string(id) + "=" + std::string(arg.text) + "/" + std::to_string(arg.number));
            }
            return {};
        });
    return events;
}

// The events are compared for bad lines as well: they hold what the handler was given before the
// fault.
struct ParseCase {
    std::vector<std::string> args;
    std::string error; // the whole error; empty when the line is good
    std::vector<std::string> events;
};

TEST(OptionParser, ReadsEveryKindOfOption) {
    // The expected events are put together from the enum, so the order of TestId may change
    // without touching the table below.
    const std::string flag = std::to_string(Flag), dir = std::to_string(Dir), count = std::to_string(Count),
                      format = std::to_string(Format), longOnly = std::to_string(LongOnly),
                      shortOnly = std::to_string(ShortOnly), help = std::to_string(HelpId);
    // A value after "=" starts at the first "=" and keeps the others, so "--dir=y=z" gives "y=z".
    // Only the first "--" is dropped; a second one comes after the end of the options and is an
    // operand.
    const ParseCase cases[] = {
        // Operands and options in any order, handed over in command-line order.
        {{"a", "-f", "b", "--flag"}, "", {"operand:a", flag + "=/0", "operand:b", flag + "=/0"}},
        {{}, "", {}},
        // "-", "" and everything after "--" are operands.
        {{"-", "", "--", "-f", "--", "--dir"},
         "",
         {"operand:-", "operand:", "operand:-f", "operand:--", "operand:--dir"}},
        // A value as the next argument (even one that looks like an option), joined, or after "=".
        {{"-d", "out", "-dX", "--dir", "-f", "--dir=y=z"},
         "",
         {dir + "=out/0", dir + "=X/0", dir + "=-f/0", dir + "=y=z/0"}},
        {{"-n", "2", "-n40", "--count=17", "-s", "-5", "-s5"},
         "",
         {count + "=2/2", count + "=40/40", count + "=17/17", shortOnly + "=-5/-5", shortOnly + "=5/5"}},
        {{"--to", "html", "--to=md", "--to", "text"}, "", {format + "=html/0", format + "=md/2", format + "=text/1"}},
        {{"--long-only"}, "", {longOnly + "=/0"}},
        // Unknown options, flags given a value, short options run together.
        {{"a", "-x", "b"}, "unknown option '-x'", {"operand:a"}},
        {{"--fla"}, "unknown option '--fla'", {}},
        {{"--flag=1"}, "unknown option '--flag=1'", {}},
        {{"-fq"}, "unknown option '-fq'", {}},
        {{"-l"}, "unknown option '-l'", {}},
        {{"--s", "1"}, "unknown option '--s'", {}},
        {{"---"}, "unknown option '---'", {}},
        {{"--=x"}, "unknown option '--=x'", {}},
        // Values missing or not taken; the message names the short form when there is one.
        {{"-d"}, "-d needs a folder", {}},
        {{"--dir"}, "-d needs a folder", {}},
        {{"--dir="}, "-d needs a folder", {}},
        {{"-d", ""}, "-d needs a folder", {}},
        {{"-n", "1"}, "-n needs a number from 2 to 40", {}},
        {{"-n", "41"}, "-n needs a number from 2 to 40", {}},
        {{"-n", "4x"}, "-n needs a number from 2 to 40", {}},
        {{"-n", " 4"}, "-n needs a number from 2 to 40", {}},
        {{"-n", "+4"}, "-n needs a number from 2 to 40", {}},
        {{"--count", "99999999999999999999"}, "-n needs a number from 2 to 40", {}},
        {{"-s", "-6"}, "-s needs a number from -5 to 5", {}},
        {{"--to", "HTML"}, "--to needs html, text or md", {}},
        {{"--to"}, "--to needs html, text or md", {}},
        {{"--to="}, "--to needs html, text or md", {}},
        // -h and --help in any table: handed over as HelpId, and the parse ends there.
        {{"a", "--help", "-x"}, "", {"operand:a", help + "=/0"}},
        {{"-h", "--to"}, "", {help + "=/0"}},
        {{"--", "-h"}, "", {"operand:-h"}},
        {{"-x", "-h"}, "unknown option '-x'", {}},
        {{"--help=1"}, "unknown option '--help=1'", {}},
        {{"-hx"}, "unknown option '-hx'", {}},
        // The first fault ends the parse: nothing after it is handed over.
        {{"a", "-n", "0", "-x"}, "-n needs a number from 2 to 40", {"operand:a"}},
        {{"a", "stop", "b"}, "handler refused 'stop'", {"operand:a"}},
    };
    for (const auto& c : cases) {
        std::string error;
        auto events = Events(c.args, error);
        std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(c.error, error) << label;
        EXPECT_EQ(c.events, events) << label;
    }
}

// Starting at 2 skips the program and the command word. Were the start ignored, "qrvl" and
// "convert" would turn up as operands beside "a.rtf". The count passed is that of the whole argv,
// not of what is left after the start.
TEST(OptionParser, StartsAtTheGivenArgument) {
    std::vector<std::string> args = {"qrvl", "convert", "-q", "a.rtf"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    ConvertOptions options;
    EXPECT_EQ("", ParseConvertOptions(static_cast<int>(argv.size()), argv.data(), 2, options));
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(std::vector<std::string>{"a.rtf"}, options.operands);
}

TEST(OptionParser, ValueErrorsNameTheRange) {
    // OptionValueError needs no parse, only a row, so ids are left out. Three choices read "html,
    // text or md"; Formats + 1 leaves two, joined by "or", and Formats + 2 leaves one, with no
    // joining word. A text row without its needs field falls back to "a value". The limits come
    // from the constants, so raising one does not break the case.
    const std::pair<OptionSpec, std::string> cases[] = {
        {{.shortName = 'j', .longName = "jobs", .value = OptionValue::Number, .low = 1, .high = MaxJobs},
         "-j needs a number from 1 to " + std::to_string(MaxJobs)},
        {{.longName = "size", .value = OptionValue::Number, .low = 2, .high = MaxLineSize},
         "--size needs a number from 2 to " + std::to_string(MaxLineSize)},
        {{.longName = "to", .value = OptionValue::Choice, .choices = Formats + 1}, "--to needs text or md"},
        {{.longName = "to", .value = OptionValue::Choice, .choices = Formats + 2}, "--to needs md"},
        {{.shortName = 'o', .value = OptionValue::Text}, "-o needs a value"},
    };
    for (const auto& [option, message] : cases) EXPECT_EQ(message, OptionValueError(option));
}

// The arguments 2 and 24 are the indent and the column where the help starts. "  -o, --output-dir
// DIR" is 22 characters wide, so two spaces bring it exactly to 24. The very long name is already
// past that column and still gets two spaces, to keep name and help apart. A row without help gets
// no line at all.
TEST(OptionHelp, AlignsTheHelpColumn) {
    const OptionSpec rows[] = {
        {.shortName = 'o',
         .longName = "output-dir",
         .value = OptionValue::Text,
         .valueName = "DIR",
         .help = "into DIR"},
        {.shortName = 'q', .longName = "quiet", .help = "say less"},
        {.longName = "size", .value = OptionValue::Number, .valueName = "N", .help = "pieces of N"},
        {.shortName = 'x', .help = "short only"},
        {.longName = "no-help-line"},
        {.longName = "a-very-long-option-name", .value = OptionValue::Text, .valueName = "VALUE", .help = "still two"},
    };
    EXPECT_EQ(
        "  -o, --output-dir DIR  into DIR\n"
        "  -q, --quiet           say less\n"
        "  --size N              pieces of N\n"
        "  -x                    short only\n"
        "  --a-very-long-option-name VALUE  still two\n",
        OptionHelp(rows, 2, 24));
}

// The command's name is carried along only to tell in a failure which table is at fault.
struct NamedTable {
    const char* command;
    OptionTable table;
};

// Two rows with one name would leave the second unreachable.
TEST(CommandOptions, NamesAndIdsAreUniquePerCommand) {
    const NamedTable tables[] = {
        {"convert", ConvertOptionTable}, {"lines", LinesOptionTable}, {"open", OpenOptionTable}};
    for (const auto& [command, table] : tables) {
        // Both sets start empty for each command, so two commands may share a name or an id while
        // one command may not.
        std::set<std::string> names;
        std::set<int> ids;
        for (const auto& option : table) {
            EXPECT_TRUE(option.shortName != '\0' || option.longName != nullptr) << command << ": a row without a name";
            std::vector<std::string> rowNames;
            // The braces build a string of two characters. With parentheses the same arguments
            // would mean a count and a fill character.
            if (option.shortName != '\0') rowNames.push_back(std::string{'-', option.shortName});
            if (option.longName != nullptr) rowNames.push_back(std::string("--") + option.longName);
            for (const auto& name : rowNames) {
                EXPECT_TRUE(names.insert(name).second) << command << ": " << name << " twice";
            }
            // Operands reach the handler under this id, so a row with the same one could not be
            // told from an operand.
            EXPECT_NE(OperandId, option.id) << command;
            // The parser takes -h and --help before any row could.
            EXPECT_NE(HelpId, option.id) << command;
            EXPECT_NE('h', option.shortName) << command;
            EXPECT_FALSE(option.longName != nullptr && std::string(option.longName) == "help") << command;
            // The handler is given the id and not the row, so two rows with one id would look the
            // same to it.
            EXPECT_TRUE(ids.insert(option.id).second) << command << ": id " << option.id << " twice";
            // With the limits the wrong way round no number could be accepted.
            if (option.value == OptionValue::Number) {
                EXPECT_LE(option.low, option.high) << command;
            }
            if (option.value == OptionValue::Choice) {
                EXPECT_NE(nullptr, option.choices) << command;
            }
            // A help line prints the value's name after the option, as in "--size N". Rows without
            // help are not listed and need no such name.
            if (option.value != OptionValue::None && option.help != nullptr) {
                EXPECT_NE(nullptr, option.valueName) << command << ": help without the value's name";
            }
        }
    }
}

// Every row that carries help shows up in the help text, and the help text
// is the one users and scripts know.
TEST(HelpText, ListsEveryOptionAndStaysAsItIs) {
    std::string help = HelpText();
    for (const auto& option : ConvertOptionTable) {
        if (option.help == nullptr) continue;
        // The search is for the help text in one unbroken piece, as it stands in the row.
        EXPECT_NE(std::string::npos, help.find(option.help)) << option.longName;
    }
    EXPECT_NE(std::string::npos, help.find("[--size N]"));
    // The help shows one less than DefaultLineSize; the number is made from the constant so that
    // the two move together.
    EXPECT_NE(std::string::npos, help.find("(default " + std::to_string(DefaultLineSize - 1) + ")"));
    // This is a comparison byte for byte, so a change to an option's help needs the same change in
    // help.txt.
    EXPECT_EQ(ReadFile(QRVL_TEST_DATA "/help.txt"), help);
}

// A hyphen becomes \- and a backslash \e. A dot or an apostrophe at the start of a line would make
// roff read the line as a request, so \& goes before it; this holds after each newline, while the
// dot that ends "three." stays as it is.
TEST(Manual, RoffText) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain words", "plain words"},
        {"--no-style", "\\-\\-no\\-style"},
        {"a \\ b", "a \\e b"},
        {".5 of it", "\\&.5 of it"},
        {"'quoted'", "\\&'quoted'"},
        {"one\n.two\nthree.", "one\n\\&.two\nthree."},
        {"", ""},
    };
    for (const auto& [text, roff] : cases) EXPECT_EQ(roff, RoffText(text)) << text;
}

// Each kind of row: its synopsis and its entry under OPTIONS.
TEST(Manual, EntriesComeFromTheRows) {
    struct ManualCase {
        OptionSpec option;
        const char* synopsis;
        const char* entry;
    };
    // Help text is escaped, given a capital and a full stop: "say it loud" becomes "Say it loud."
    // A manual text wins over help and goes in untouched, as it is roff already, with only a
    // missing last newline added. A row with neither gets just its heading.
    const ManualCase cases[] = {
        {{.shortName = 'f', .longName = "flag", .id = Flag, .help = "say it loud"},
         ".RB [ \\-f ]\n",
         ".TP\n.BR \\-f \", \" \\-\\-flag\nSay it loud.\n"},
        {{.longName = "long-only", .id = LongOnly, .help = ".5 of a -b", .manual = "Told\n.B here\n"},
         ".RB [ \\-\\-long\\-only ]\n",
         ".TP\n.BR \\-\\-long\\-only\nTold\n.B here\n"},
        {{.shortName = 'd',
          .longName = "out-dir",
          .id = Dir,
          .value = OptionValue::Text,
          .valueName = "DIR",
          .help = "x",
          .manual = "Write into\n.IR DIR ."},
         ".RB [ \\-d\n.IR DIR ]\n",
         ".TP\n.BR \\-d \", \" \\-\\-out\\-dir \" \" \\fIDIR\\fR\nWrite into\n.IR DIR .\n"},
        {{.longName = "size", .id = Count, .value = OptionValue::Number, .valueName = "N", .help = ".5 of a -b"},
         ".RB [ \\-\\-size\n.IR N ]\n",
         ".TP\n.BR \\-\\-size \" \" \\fIN\\fR\n\\&.5 of a \\-b.\n"},
        {{.longName = "to", .id = Format, .value = OptionValue::Choice, .valueName = "F", .choices = Formats},
         ".RB [ \\-\\-to\n.BR html | text | md ]\n",
         ".TP\n.BR \\-\\-to \" \" html | text | md\n"},
    };
    for (const auto& c : cases) {
        OptionTable one(&c.option, 1);
        EXPECT_EQ(c.synopsis, ManualSynopsis(one)) << c.entry;
        EXPECT_EQ(c.entry, ManualOptions(one)) << c.entry;
    }
}

// The page the build installs: every option of convert in its synopsis and
// under OPTIONS, no marker left.
TEST(Manual, PageListsEveryConvertOption) {
    // An empty page is how ManualPage tells of a failure, as the last two checks show, so the test
    // stops here rather than search in nothing.
    std::string page = ManualPage(ReadFile(QRVL_TEST_DATA "/../../cli/qrvl.1.in"));
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(std::string::npos, page.find("@CONVERT_"));
    // The position is kept to prove that an entry stands after this heading and not somewhere
    // before it.
    std::size_t options = page.find("\n.SH OPTIONS\n");
    ASSERT_NE(std::string::npos, options);
    for (const auto& option : ConvertOptionTable) {
        std::string name = RoffText(OptionName(option));
        // This needs a long name in every row of convert, since a null pointer must not be added
        // to a string.
        std::string longName = RoffText(std::string("--") + option.longName);
        // A flag closes its bracket on the same line. An option with a value goes on with the
        // value on the next line, so only the line end after the name is matched.
        std::string synopsis = "\n.RB [ " + name + (option.value == OptionValue::None ? " ]\n" : "\n");
        EXPECT_NE(std::string::npos, page.find(synopsis)) << longName;
        std::size_t entry = page.find("\n.TP\n.BR " + name);
        EXPECT_TRUE(entry != std::string::npos && entry > options) << longName;
        EXPECT_NE(std::string::npos, page.find(longName, entry)) << longName;
    }
    EXPECT_NE(std::string::npos, page.find("\n.BR \\-\\-no\\-style\nThe structure alone"));
    EXPECT_EQ("", ManualPage("no markers\n"));
    // Both markers are present here, but the second has text before it on its line, and that is
    // refused like a missing one.
    EXPECT_EQ("", ManualPage("@CONVERT_SYNOPSIS@\nx @CONVERT_OPTIONS@\n"));
}

} // namespace
} // namespace qrvl::test

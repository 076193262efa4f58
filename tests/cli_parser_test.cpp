// The one command-line parser of the qrvl tool, on a table with every kind
// of option; the commands' own tables; the help text made from them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert_options.h"
#include "lines_command.h"
#include "open_command.h"
#include "options.h"
#include "test_support.h"
#include "usage.h"

namespace qrvl::test {
namespace {

using namespace qrvl::cli;

enum TestId : int { Flag, Dir, Count, Format, LongOnly, ShortOnly };

constexpr const char* Formats[] = {"html", "text", "md", nullptr};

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
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::vector<std::string> events;
    error = ParseOptions(
        static_cast<int>(argv.size()), argv.data(), 0, TestRows, [&](int id, const OptionArg& arg) -> std::string {
            if (id == OperandId) {
                if (arg.text == "stop") return "handler refused 'stop'";
                events.push_back("operand:" + std::string(arg.text));
            } else {
                events.push_back(std::to_string(id) + "=" + std::string(arg.text) + "/" + std::to_string(arg.number));
            }
            return {};
        });
    return events;
}

struct ParseCase {
    std::vector<std::string> args;
    std::string error; // the whole error; empty when the line is good
    std::vector<std::string> events;
};

TEST(OptionParser, ReadsEveryKindOfOption) {
    const std::string flag = std::to_string(Flag), dir = std::to_string(Dir), count = std::to_string(Count),
                      format = std::to_string(Format), longOnly = std::to_string(LongOnly),
                      shortOnly = std::to_string(ShortOnly);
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

struct NamedTable {
    const char* command;
    OptionTable table;
};

// Two rows with one name would leave the second unreachable.
TEST(CommandOptions, NamesAndIdsAreUniquePerCommand) {
    const NamedTable tables[] = {
        {"convert", ConvertOptionTable}, {"lines", LinesOptionTable}, {"open", OpenOptionTable}};
    for (const auto& [command, table] : tables) {
        std::set<std::string> names;
        std::set<int> ids;
        for (const auto& option : table) {
            EXPECT_TRUE(option.shortName != '\0' || option.longName != nullptr) << command << ": a row without a name";
            std::vector<std::string> rowNames;
            if (option.shortName != '\0') rowNames.push_back(std::string{'-', option.shortName});
            if (option.longName != nullptr) rowNames.push_back(std::string("--") + option.longName);
            for (const auto& name : rowNames) {
                EXPECT_TRUE(names.insert(name).second) << command << ": " << name << " twice";
            }
            EXPECT_NE(OperandId, option.id) << command;
            EXPECT_TRUE(ids.insert(option.id).second) << command << ": id " << option.id << " twice";
            if (option.value == OptionValue::Number) {
                EXPECT_LE(option.low, option.high) << command;
            }
            if (option.value == OptionValue::Choice) {
                EXPECT_NE(nullptr, option.choices) << command;
            }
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
        EXPECT_NE(std::string::npos, help.find(option.help)) << option.longName;
    }
    EXPECT_NE(std::string::npos, help.find("[--size N]"));
    EXPECT_NE(std::string::npos, help.find("(default " + std::to_string(DefaultLineSize - 1) + ")"));
    EXPECT_EQ(ReadFile(QRVL_TEST_DATA "/help.txt"), help);
}

} // namespace
} // namespace qrvl::test

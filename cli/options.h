// The command line of every qrvl command: each command keeps a table of
// option records, one row per option, and one parser reads any command's
// arguments with its table, handing each option and operand to the
// command's handler in command-line order.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qrvl::cli {

// What follows an option's name.
enum class OptionValue : unsigned char {
    None,   // a flag: -q, --quiet
    Text,   // any text but the empty one: -o DIR, -oDIR, --output-dir DIR, --output-dir=DIR
    Number, // a whole number from low to high: -j 4
    Choice, // one of the words in choices: --to text
};

struct OptionSpec {
    char shortName = '\0';          // 'o' for -o; '\0' when there is none
    const char* longName = nullptr; // "output-dir" for --output-dir; nullptr when there is none
    int id = 0;                     // what the handler is told (not OperandId)
    OptionValue value = OptionValue::None;
    const char* valueName = nullptr;      // the value in the help text: "DIR", "N"
    const char* needs = nullptr;          // Text: what the value is, for "-o needs a folder"
    int low = 0;                          // Number: the smallest value taken
    int high = 0;                         // Number: the largest value taken
    const char* const* choices = nullptr; // Choice: the words taken, ending with nullptr
    const char* help = nullptr;           // its line in the help text; nullptr when the help describes it in prose
    const char* manual = nullptr;         // its paragraph in the manual page (roff); nullptr: the help line
};

using OptionTable = std::span<const OptionSpec>;

// The id an operand (an argument that is no option) is handed with.
inline constexpr int OperandId = -1;

// The id -h and --help are handed with, in every command: no table has a
// row of its own for them, and the parse ends there.
inline constexpr int HelpId = -2;

// What the handler gets with an option or operand.
struct OptionArg {
    std::string_view text; // the operand, or the option's value as given ("" for a flag)
    int number = 0;        // Number: the value; Choice: the index of the word in choices
};

// Returns an empty text to go on, or the usage error that ends the parse.
using OptionHandler = std::function<std::string(int id, const OptionArg& arg)>;

// Reads argv[first..argc) with table. Options may stand anywhere between
// operands and "--" ends them; "-" and "" are operands. Short options
// stand alone (-q -r, not -qr); a value follows its option as the next
// argument, or is joined to it (-oDIR, --output-dir=DIR). Returns an empty
// text, or the first thing wrong with the command line before any -h or
// --help (which is handed over as HelpId and ends the parse):
//   "unknown option '-x'"                  an option not in table, a flag given a value
//   "-j needs a number from 1 to 256"      a value missing or not taken
// The option is named by its short form when it has one.
std::string ParseOptions(int argc, char** argv, int first, OptionTable table, const OptionHandler& handler);

// "-o" for an option with a short form, else "--size".
std::string OptionName(const OptionSpec& option);

// "-o needs a folder", "-j needs a number from 1 to 256", "--to needs html or text".
std::string OptionValueError(const OptionSpec& option);

// The help lines of the rows that carry help, each starting with indent
// spaces, the help text starting at column (counted from the line start):
//   "        -o, --output-dir DIR  write the pages into DIR (made if missing)\n"
std::string OptionHelp(OptionTable table, int indent, int column);

} // namespace qrvl::cli

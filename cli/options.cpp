#include "options.h"

#include <charconv>

namespace qrvl::cli {

namespace {

const OptionSpec* FindLong(OptionTable table, std::string_view name) {
    for (const auto& option : table)
        if (option.longName != nullptr && name == option.longName) return &option;
    return nullptr;
}

const OptionSpec* FindShort(OptionTable table, char name) {
    for (const auto& option : table)
        if (option.shortName != '\0' && option.shortName == name) return &option;
    return nullptr;
}

// True, and number set, when text is all digits naming a number in [low, high].
bool ReadNumber(std::string_view text, int low, int high, int& number) {
    int parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    number = parsed;
    return true;
}

// Checks value against the row; fills arg. False when it is not taken.
bool ReadValue(const OptionSpec& option, std::string_view value, OptionArg& arg) {
    arg.text = value;
    switch (option.value) {
    case OptionValue::None: return true;
    case OptionValue::Text: return !value.empty();
    case OptionValue::Number: return ReadNumber(value, option.low, option.high, arg.number);
    case OptionValue::Choice:
        for (int i = 0; option.choices != nullptr && option.choices[i] != nullptr; ++i) {
            if (value == option.choices[i]) {
                arg.number = i;
                return true;
            }
        }
        return false;
    }
    return false;
}

// Texts are built by appending: GCC 12 at -O3 warns falsely (-Wrestrict)
// about a literal + std::string temporary.
std::string Unknown(std::string_view arg) {
    std::string text = "unknown option '";
    text.append(arg).append("'");
    return text;
}

} // namespace

std::string OptionName(const OptionSpec& option) {
    if (option.shortName != '\0') return std::string{'-', option.shortName};
    std::string name = "--";
    return name.append(option.longName != nullptr ? option.longName : "");
}

std::string OptionValueError(const OptionSpec& option) {
    std::string what;
    switch (option.value) {
    case OptionValue::None: break;
    case OptionValue::Text: what = option.needs != nullptr ? option.needs : "a value"; break;
    case OptionValue::Number:
        what.append("a number from ").append(std::to_string(option.low)).append(" to ");
        what.append(std::to_string(option.high));
        break;
    case OptionValue::Choice:
        for (int i = 0; option.choices != nullptr && option.choices[i] != nullptr; ++i) {
            if (i > 0) what += option.choices[i + 1] == nullptr ? " or " : ", ";
            what += option.choices[i];
        }
        break;
    }
    return OptionName(option).append(" needs ").append(what);
}

std::string ParseOptions(int argc, char** argv, int first, OptionTable table, const OptionHandler& handler) {
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (auto error = handler(OperandId, OptionArg{arg}); !error.empty()) return error;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") return handler(HelpId, OptionArg{});

        // Which row, and the value joined to its name, if any.
        const OptionSpec* option = nullptr;
        bool joined = false;
        std::string_view value;
        if (arg[1] == '-') {
            std::string_view name = arg.substr(2);
            std::size_t equals = name.find('=');
            if (equals != std::string_view::npos) {
                joined = true;
                value = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
            option = FindLong(table, name);
        } else {
            option = FindShort(table, arg[1]);
            joined = arg.size() > 2;
            value = arg.substr(2);
        }
        if (option == nullptr) return Unknown(arg);

        OptionArg got;
        if (option->value == OptionValue::None) {
            if (joined) return Unknown(arg);
        } else {
            if (!joined) {
                if (i + 1 >= argc) return OptionValueError(*option);
                value = argv[++i];
            }
            if (!ReadValue(*option, value, got)) return OptionValueError(*option);
        }
        if (auto error = handler(option->id, got); !error.empty()) return error;
    }
    return {};
}

std::string OptionHelp(OptionTable table, int indent, int column) {
    std::string text;
    for (const auto& option : table) {
        if (option.help == nullptr) continue;
        std::string line(static_cast<std::size_t>(indent), ' ');
        if (option.shortName != '\0') {
            line += std::string{'-', option.shortName};
            if (option.longName != nullptr) line += ", ";
        }
        if (option.longName != nullptr) line.append("--").append(option.longName);
        if (option.value != OptionValue::None && option.valueName != nullptr) line.append(" ").append(option.valueName);
        // At least two spaces between the option and its help.
        std::size_t start = static_cast<std::size_t>(column);
        line.append(line.size() + 2 > start ? 2 : start - line.size(), ' ');
        text.append(line).append(option.help).append("\n");
    }
    return text;
}

} // namespace qrvl::cli

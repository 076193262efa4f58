#include "manual.h"

#include "convert_options.h"

namespace qrvl::cli {

namespace {

constexpr std::string_view SynopsisMarker = "@CONVERT_SYNOPSIS@\n";
constexpr std::string_view OptionsMarker = "@CONVERT_OPTIONS@\n";

// The choices of a Choice row as alternating bold arguments: html | text.
std::string Choices(const OptionSpec& option) {
    std::string text;
    for (int i = 0; option.choices != nullptr && option.choices[i] != nullptr; ++i) {
        if (i > 0) text += " | ";
        text += RoffText(option.choices[i]);
    }
    return text;
}

const char* ValueName(const OptionSpec& option) { return option.valueName != nullptr ? option.valueName : "VALUE"; }

// The body of a manual paragraph: its lines as given, or the help line.
std::string Paragraph(const OptionSpec& option) {
    if (option.manual != nullptr) {
        std::string text = option.manual;
        return text.empty() || text.back() == '\n' ? text : text + "\n";
    }
    std::string help = option.help != nullptr ? option.help : "";
    if (help.empty()) return {};
    help[0] = static_cast<char>(help[0] >= 'a' && help[0] <= 'z' ? help[0] - 'a' + 'A' : help[0]);
    return RoffText(help) + ".\n";
}

} // namespace

std::string RoffText(std::string_view text) {
    std::string roff;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) roff += "\\&";
        if (c == '\\') {
            roff += "\\e";
        } else if (c == '-') {
            roff += "\\-";
        } else {
            roff += c;
        }
        lineStart = c == '\n';
    }
    return roff;
}

std::string ManualSynopsis(OptionTable table) {
    std::string text;
    for (const auto& option : table) {
        std::string name = OptionName(option);
        text.append(".RB [ ").append(RoffText(name));
        switch (option.value) {
        case OptionValue::None: text.append(" ]\n"); break;
        case OptionValue::Text:
        case OptionValue::Number: text.append("\n.IR ").append(RoffText(ValueName(option))).append(" ]\n"); break;
        case OptionValue::Choice: text.append("\n.BR ").append(Choices(option)).append(" ]\n"); break;
        }
    }
    return text;
}

std::string ManualOptions(OptionTable table) {
    std::string text;
    for (const auto& option : table) {
        text.append(".TP\n.BR");
        if (option.shortName != '\0') {
            text.append(" ").append(RoffText(std::string{'-', option.shortName}));
            if (option.longName != nullptr) text.append(" \", \"");
        }
        if (option.longName != nullptr) text.append(" ").append(RoffText(std::string("--") + option.longName));
        if (option.value == OptionValue::Choice) {
            text.append(" \" \" ").append(Choices(option));
        } else if (option.value != OptionValue::None) {
            text.append(" \" \" \\fI").append(RoffText(ValueName(option))).append("\\fR");
        }
        text.append("\n").append(Paragraph(option));
    }
    return text;
}

std::string ManualPage(std::string_view page) {
    std::string text(page);
    auto replace = [&](std::string_view marker, const std::string& with) {
        std::size_t at = text.find(marker);
        if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return false;
        text.replace(at, marker.size(), with);
        return true;
    };
    if (!replace(SynopsisMarker, ManualSynopsis(ConvertOptionTable)) ||
        !replace(OptionsMarker, ManualOptions(ConvertOptionTable)))
        return {};
    return text;
}

} // namespace qrvl::cli

#include "report.h"

#include <cstdio>

#include "exit_status.h"
#include "summary.h"

namespace qrvl::cli {

namespace {

// The length of the UTF-8 sequence at text[i], 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    std::size_t n = b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    const unsigned char second = byte(i + 1);
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
        (b == 0xF4 && second >= 0x90))
        return 0;
    return n;
}

void AppendEscape(std::string& out, unsigned value) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", value);
    out += hex;
}

std::string Field(const char* name, const std::string& json) { return std::string("\"") + name + "\":" + json; }

std::string Fault(int code, const std::string& text, unsigned long long offset) {
    return "{" + Field("code", std::to_string(code)) + "," + Field("name", JsonString(qrvl_status_name(code))) + "," +
           Field("text", JsonString(text)) + "," + Field("offset", std::to_string(offset)) + "}";
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out.append(1, '\\').append(1, static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscape(out, c);
        } else if (c >= 0x80) {
            std::size_t n = Utf8Length(text, i);
            if (n == 0) {
                AppendEscape(out, 0xDC00 + c);
                ++i;
                continue;
            }
            out.append(text.substr(i, n));
            i += n;
            continue;
        } else {
            out.append(1, static_cast<char>(c));
        }
        ++i;
    }
    return out.append("\"");
}

std::string ReportLine(const PlannedFile& file, const FileResult& result) {
    const std::string head =
        "{" + Field("path", JsonString(file.input)) + "," + Field("output", JsonString(file.output)) + ",";
    if (result.signal != 0) {
        // The conversion process died: its exit status, no fault known.
        return head + Field("status", std::to_string(ExitCrashed)) + "," + Field("name", "\"Crashed\"") + "," +
               Field("repairs", "0") + "," + Field("first_fault", "null") + "," +
               Field("signal", std::to_string(result.signal)) + "}\n";
    }
    std::string fault = "null";
    if (result.status != QRVL_OK) {
        const bool located = result.firstFault == result.status && result.reason.empty();
        fault =
            Fault(result.status, StatusSentence(result.status, result, false), located ? result.firstFaultOffset : 0);
    } else if (result.repairs != 0 && result.firstFault != 0) {
        fault = Fault(result.firstFault, StatusSentence(result.firstFault, result, true), result.firstFaultOffset);
    }
    return head + Field("status", std::to_string(result.status)) + "," +
           Field("name", JsonString(qrvl_status_name(result.status))) + "," +
           Field("repairs", std::to_string(result.repairs)) + "," + Field("first_fault", fault) + "}\n";
}

} // namespace qrvl::cli

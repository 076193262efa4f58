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

// Appends "name":json to out, after a comma unless it opens the object.
// Texts are built by appending: GCC 12 at -O3 warns falsely (-Wrestrict)
// about a literal + std::string temporary.
void AddField(std::string& out, const char* name, const std::string& json) {
    if (out.back() != '{') out.append(",");
    out.append("\"").append(name).append("\":").append(json);
}

std::string Fault(int code, const std::string& text, unsigned long long offset) {
    std::string out = "{";
    AddField(out, "code", std::to_string(code));
    AddField(out, "name", JsonString(qrvl_status_name(code)));
    AddField(out, "text", JsonString(text));
    AddField(out, "offset", std::to_string(offset));
    return out.append("}");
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
    std::string out = "{";
    AddField(out, "path", JsonString(file.input));
    AddField(out, "output", JsonString(file.output));
    if (result.signal != 0) {
        // The conversion process died: its exit status, no fault known.
        AddField(out, "status", std::to_string(ExitCrashed));
        AddField(out, "name", "\"Crashed\"");
        AddField(out, "repairs", "0");
        AddField(out, "first_fault", "null");
        AddField(out, "signal", std::to_string(result.signal));
        return out.append("}\n");
    }
    std::string fault = "null";
    if (result.status != QRVL_OK) {
        const bool located = result.firstFault == result.status && result.reason.empty();
        fault =
            Fault(result.status, StatusSentence(result.status, result, false), located ? result.firstFaultOffset : 0);
    } else if (result.repairs != 0 && result.firstFault != 0) {
        fault = Fault(result.firstFault, StatusSentence(result.firstFault, result, true), result.firstFaultOffset);
    }
    AddField(out, "status", std::to_string(result.status));
    AddField(out, "name", JsonString(qrvl_status_name(result.status)));
    AddField(out, "repairs", std::to_string(result.repairs));
    AddField(out, "first_fault", fault);
    return out.append("}\n");
}

} // namespace qrvl::cli

#include "summary.h"

#include <map>

#include "batch_plan.h"

namespace qrvl::cli {

namespace {

// Statuses that name a fault at a place in the RTF (repaired, or the
// failure of --strict); their messages give its byte offset.
bool IsFaultInInput(int status) {
    switch (status) {
    case QRVL_STACK_UNDERFLOW:
    case QRVL_UNMATCHED_BRACE:
    case QRVL_INVALID_HEX:
    case QRVL_END_OF_FILE:
    case QRVL_MISSING_HEADER:
    case QRVL_TEXT_AFTER_END:
    case QRVL_BINARY_PAST_END:
    case QRVL_UNKNOWN_SYMBOL:
    case QRVL_UNKNOWN_FONT:
    case QRVL_BAD_NUMBER:
    case QRVL_UNKNOWN_CODE_PAGE:
    case QRVL_NESTING_TOO_DEEP:
    case QRVL_COMPRESSED_CRC:
    case QRVL_COMPRESSED_SIZE:
    case QRVL_COMPRESSED_REFERENCE: return true;
    default: return false;
    }
}

std::string Count(unsigned long long n, const char* one, const char* many) {
    return std::to_string(n).append(" ").append(n == 1 ? one : many);
}

// "UnmatchedBrace: the input ended with groups still open" for status.
std::string Described(int status, const FileResult& result, bool repaired) {
    return std::string(qrvl_status_name(status)).append(": ").append(StatusSentence(status, result, repaired));
}

} // namespace

// The library's own sentence about the first fault says how it was repaired
// (a warning) or what a refused input is; a fault that failed the file is
// told by its status's text.
// The system's reason follows: "...: No such file or directory".
std::string StatusSentence(int status, const FileResult& result, bool repaired) {
    std::string text;
    if (!result.reason.empty()) {
        text = result.reason;
    } else {
        bool own = result.firstFault == status && !result.message.empty() && (repaired || !IsFaultInInput(status));
        text = own ? result.message : qrvl_status_text(status);
    }
    if (!result.cause.empty()) text.append(": ").append(result.cause);
    return text;
}

std::string InputName(const PlannedFile& file) { return file.input == StandardStream ? "standard input" : file.input; }

std::string FileLine(const PlannedFile& file, const FileResult& result) {
    std::string line = "qrvl: " + (result.about.empty() ? InputName(file) : result.about) + ": ";
    if (result.signal != 0) {
        return line.append("the conversion process died of signal ").append(std::to_string(result.signal)).append("\n");
    }
    if (result.status != QRVL_OK) {
        line.append(Described(result.status, result, false));
        if (result.firstFault == result.status && result.reason.empty() && IsFaultInInput(result.status))
            line.append(" (at byte ").append(std::to_string(result.firstFaultOffset)).append(")");
        return line.append("\n");
    }
    if (result.repairs == 0 || result.firstFault == 0) return {};
    line.append("warning: ").append(Described(result.firstFault, result, true)).append(" (");
    if (IsFaultInInput(result.firstFault))
        line.append("at byte ").append(std::to_string(result.firstFaultOffset)).append("; ");
    return line.append(Count(result.repairs, "fault", "faults")).append(" repaired)\n");
}

std::string SummaryText(const std::vector<FileResult>& results) {
    std::map<int, std::size_t> byStatus;
    std::size_t converted = 0, repaired = 0, crashed = 0, failed = 0;
    for (const auto& result : results) {
        if (result.signal != 0) {
            ++crashed;
        } else if (result.status == QRVL_OK) {
            ++converted;
            if (result.repairs > 0) ++repaired;
        } else {
            ++byStatus[result.status];
        }
    }
    std::string detail;
    auto add = [&](std::size_t count, const char* name) {
        if (count == 0) return;
        failed += count;
        detail += (detail.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    };
    for (const auto& [status, count] : byStatus) add(count, qrvl_status_name(status));
    add(crashed, "crashed");

    std::string text =
        "qrvl: " + Count(results.size(), "file", "files") + ": " + std::to_string(converted) + " converted";
    if (repaired > 0) text += " (" + std::to_string(repaired) + " with repairs)";
    text += ", " + std::to_string(failed) + " failed";
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

int BatchExitStatus(const std::vector<FileResult>& results) {
    for (const auto& result : results) {
        if (result.signal != 0) return ExitCrashed;
        if (result.status != QRVL_OK) return ExitFor(result.status);
    }
    return ExitOk;
}

} // namespace qrvl::cli

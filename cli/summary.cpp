#include "summary.h"

#include <array>

namespace qrvl::cli {

std::string SummaryText(const std::vector<FileResult>& results) {
    std::array<std::size_t, ConvertStatusCount> byStatus{};
    std::size_t crashed = 0;
    std::size_t failed = 0;
    for (const auto& result : results) {
        if (result.signal != 0) {
            ++crashed;
        } else {
            auto index = static_cast<std::size_t>(result.status);
            if (index < byStatus.size()) ++byStatus[index];
        }
    }
    std::string detail;
    auto add = [&](std::size_t count, const char* name) {
        if (count == 0) return;
        failed += count;
        detail += (detail.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    };
    for (int s = 1; s < ConvertStatusCount; ++s)
        add(byStatus[static_cast<std::size_t>(s)], StatusName(static_cast<ConvertStatus>(s)));
    add(crashed, "crashed");

    std::string text = "qrvl: " + std::to_string(results.size()) + (results.size() == 1 ? " file: " : " files: ") +
                       std::to_string(byStatus[0]) + " converted, " + std::to_string(failed) + " failed";
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

int BatchExitStatus(const std::vector<FileResult>& results) {
    for (const auto& result : results) {
        if (result.signal != 0) return ExitCrashed;
        if (result.status != ConvertStatus::Ok) return ExitFor(result.status);
    }
    return ExitOk;
}

} // namespace qrvl::cli

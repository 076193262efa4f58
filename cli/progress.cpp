#include "progress.h"

#include <cstdio>

namespace qrvl::cli {

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(100);

} // namespace

Progress StartProgress(bool enabled, std::size_t total) {
    Progress progress;
    progress.enabled = enabled;
    progress.total = total;
    progress.start = std::chrono::steady_clock::now();
    return progress;
}

std::string FormatBytes(double bytes) {
    char text[32];
    if (bytes >= 1024.0 * 1024.0) {
        std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
    } else if (bytes >= 1024.0) {
        std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    }
    return text;
}

std::string ProgressText(std::size_t done, std::size_t total, std::uintmax_t bytes, double seconds) {
    double rate = seconds > 0.0 ? static_cast<double>(bytes) / seconds : 0.0;
    return "qrvl: " + std::to_string(done) + "/" + std::to_string(total) + " files, " +
           FormatBytes(static_cast<double>(bytes)) + ", " + FormatBytes(rate) + "/s";
}

void ProgressFileDone(Progress& progress, std::uintmax_t bytes) {
    ++progress.done;
    progress.bytes += bytes;
    if (!progress.enabled) return;
    auto now = std::chrono::steady_clock::now();
    if (progress.shown && now - progress.lastDraw < RedrawInterval && progress.done != progress.total) return;
    progress.lastDraw = now;
    progress.shown = true;
    double seconds = std::chrono::duration<double>(now - progress.start).count();
    // Carriage return and erase-to-end-of-line: the line redraws in place.
    std::fprintf(stderr, "\r\033[K%s", ProgressText(progress.done, progress.total, progress.bytes, seconds).c_str());
    std::fflush(stderr);
}

void ClearProgress(Progress& progress) {
    if (!progress.shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progress.shown = false;
}

} // namespace qrvl::cli

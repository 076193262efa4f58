// The progress line of a batch on a terminal: files done, bytes, rate.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qrvl::cli {

struct Progress {
    bool enabled = false; // stderr is a terminal, a batch, not --quiet
    std::size_t total = 0;
    std::size_t done = 0;
    std::uintmax_t bytes = 0;
    bool shown = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDraw;
};

Progress StartProgress(bool enabled, std::size_t total);

// Counts one finished file and redraws the line, at most ten times a second.
void ProgressFileDone(Progress& progress, std::uintmax_t bytes);

// Takes the line off the screen, before any other message and at the end.
void ClearProgress(Progress& progress);

// "1.5 MB", "12.0 KB", "900 B".
std::string FormatBytes(double bytes);

// "qrvl: 45/177 files, 1.2 MB, 3.4 MB/s"
std::string ProgressText(std::size_t done, std::size_t total, std::uintmax_t bytes, double seconds);

} // namespace qrvl::cli

// The one route of document characters: text runs, hex bytes, \bin data
// and the characters of keyword rows all go through RouteRun.
#pragma once

#include <cstddef>
#include <string_view>

#include "legacy/converter/held_text.h"
#include "legacy/converter/html_output.h"
#include "legacy/converter/state.h"
#include "legacy/converter/status.h"

namespace qrvl {

// The bytes after which a scanned text run is cut, so that only a run's
// first byte can need escaping (see RouteRun).
inline constexpr std::string_view EscapeStops = "\"&<>";
inline constexpr unsigned EscapeStopsFrom = 160;

enum class RunBytes : unsigned char {
    Any,       // any bytes
    PlainTail, // only the first byte can need escaping (a scanned text run)
};

// Routes n characters that arrive together: dropped outside the Normal
// destination, held while a list item or table cell is collected, written
// escaped otherwise.
inline ConvertStatus RouteRun(const unsigned char* p, std::size_t n, RunBytes bytes) {
    if (formattingState.destination != DestinationMode::Normal) return ConvertStatus::Ok;
    // Held characters are stored as they are and escaped when written.
    if (listMode != ListMode::None || formattingState.inTable != 0) return AppendHeldRun(p, n);
    if (bytes == RunBytes::Any) {
        WriteEscapedRun(p, n);
    } else {
        WriteEscaped(p[0]);
        if (n > 1) WritePlainRun(p + 1, n - 1);
    }
    return ConvertStatus::Ok;
}

// One character is a run of one.
inline ConvertStatus RouteChar(unsigned char c) { return RouteRun(&c, 1, RunBytes::PlainTail); }

} // namespace qrvl

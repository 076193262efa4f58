// `qrvl lines FILE [--size N]`: prints a file the way the line reader
// gives it to a host, one call's text per output line.
#pragma once

#include "options.h"

namespace qrvl::cli {

inline constexpr int DefaultLineSize = 1024;
inline constexpr int MaxLineSize = 1 << 20;

// The options of `qrvl lines`.
extern const OptionTable LinesOptionTable;

// argv[1] is "lines". Returns the exit status.
int RunLines(int argc, char** argv);

} // namespace qrvl::cli

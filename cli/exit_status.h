// Every exit status of the qrvl tool. A conversion that fails exits with
// its conversion status (0 to 9); the others take BSD's sysexits numbers,
// which lie above every conversion status.
#pragma once

#include "converter/status.h"

namespace qrvl::cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitUsage = 64;   // a command line the tool cannot use (EX_USAGE)
inline constexpr int ExitCrashed = 70; // a conversion process died (EX_SOFTWARE)
inline constexpr int ExitIoError = 74; // standard output cannot be written (EX_IOERR)

// The exit status of a conversion that ended with status.
inline constexpr int ExitFor(ConvertStatus status) { return static_cast<int>(status); }

static_assert(ConvertStatusCount <= ExitUsage, "conversion statuses must stay below the sysexits numbers");

} // namespace qrvl::cli

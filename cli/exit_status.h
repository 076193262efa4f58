// Every exit status of the qrvl tool. A conversion that fails exits with
// its libqrvl status (qrvl_status: 1 to 27, of which 0 to 9 are the legacy
// converter's); the others take BSD's sysexits numbers, which lie above
// every conversion status.
#pragma once

#include "qrvl.h"

namespace qrvl::cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitUsage = 64;   // a command line the tool cannot use (EX_USAGE)
inline constexpr int ExitCrashed = 70; // a conversion process died (EX_SOFTWARE)
inline constexpr int ExitIoError = 74; // standard output cannot be written (EX_IOERR)

// The last status this version knows; the help text and the manual list
// every one up to it.
inline constexpr int LastStatus = QRVL_TNEF;

// The exit status of a conversion that ended with status: the status itself.
inline constexpr int ExitFor(int status) { return status; }

static_assert(LastStatus < ExitUsage, "conversion statuses must stay below the sysexits numbers");

} // namespace qrvl::cli

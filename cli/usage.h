// The help text of the qrvl tool and its one-line usage error.
#pragma once

namespace qrvl::cli {

// Exit status of a command line the tool cannot use (BSD's EX_USAGE).
inline constexpr int ExitUsage = 64;

extern const char* const Help;

// Prints "qrvl: WHAT (see 'qrvl --help')" on stderr; returns ExitUsage.
int UsageError(const char* what);

} // namespace qrvl::cli

// Usage and help texts of the qrvl tool.
#pragma once

namespace qrvl::cli {

// Exit status of a command line the tool cannot use (BSD's EX_USAGE).
inline constexpr int ExitUsage = 64;

extern const char* const Usage;
extern const char* const Help;

// Prints "qrvl: WHAT" and the usage on stderr; returns ExitUsage.
int UsageError(const char* what);

} // namespace qrvl::cli

// The help text of the qrvl tool and its one-line usage error.
#pragma once

#include <string>
#include <string_view>

#include "exit_status.h"

namespace qrvl::cli {

// What `qrvl --help` prints; option lines and numbers come from the
// commands' option tables and the constants they name.
std::string HelpText();

// What `qrvl COMMAND --help` prints: that command's part of the help text
// (the whole of it for a command it does not know).
std::string CommandHelpText(std::string_view command);

// Prints CommandHelpText(command) on stdout; returns the exit status.
int PrintHelp(std::string_view command);

// Prints "qrvl: WHAT (see 'qrvl --help')" on stderr; returns ExitUsage.
int UsageError(const char* what);

} // namespace qrvl::cli

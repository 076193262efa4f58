// The help text of the qrvl tool and its one-line usage error.
#pragma once

#include <string>

#include "exit_status.h"

namespace qrvl::cli {

// What `qrvl --help` prints; option lines and numbers come from the
// commands' option tables and the constants they name.
std::string HelpText();

// Prints "qrvl: WHAT (see 'qrvl --help')" on stderr; returns ExitUsage.
int UsageError(const char* what);

} // namespace qrvl::cli

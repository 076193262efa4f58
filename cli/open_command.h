// `qrvl open PATH`: asks the running browser to open a local file.
#pragma once

#include "options.h"

namespace qrvl::cli {

// The options of `qrvl open`: none.
extern const OptionTable OpenOptionTable;

// argv[1] is "open". Returns the exit status.
int RunOpen(int argc, char** argv);

} // namespace qrvl::cli

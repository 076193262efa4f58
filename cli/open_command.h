// `qrvl open PATH`: asks the running browser to open a local file.
#pragma once

namespace qrvl::cli {

// argv[1] is "open". Returns the exit status.
int RunOpen(int argc, char** argv);

} // namespace qrvl::cli

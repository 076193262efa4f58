// `qrvl convert`: one file, many files, or folders of them.
#pragma once

namespace qrvl::cli {

// argv[1] is "convert". Returns the exit status.
int RunConvert(int argc, char** argv);

} // namespace qrvl::cli

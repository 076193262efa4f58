// The tool's entry once the command line is in the tool's form (UTF-8 on
// Windows, the system's bytes elsewhere).
#pragma once

namespace qrvl::cli {

int Main(int argc, char** argv);

} // namespace qrvl::cli

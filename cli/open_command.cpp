#include "open_command.h"

#include <cstdio>

#include "browser/file_url.h"
#include "browser/open_in_browser.h"
#include "usage.h"

namespace qrvl::cli {

int RunOpen(int argc, char** argv) {
    if (argc != 3) return UsageError("open takes one path");
    std::printf("qrvl: asking the browser to open %s\n", qrvl::BuildFileUrl(argv[2]).c_str());
    std::fflush(stdout);
    qrvl::OpenInBrowser(argv[2]);
    return 0;
}

} // namespace qrvl::cli

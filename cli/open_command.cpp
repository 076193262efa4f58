#include "open_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "exit_status.h"
#include "legacy/browser/file_url.h"
#include "legacy/browser/open_in_browser.h"
#include "usage.h"

namespace qrvl::cli {

const OptionTable OpenOptionTable = {}; // open takes a path and nothing else

int RunOpen(int argc, char** argv) {
    std::vector<const char*> paths;
    bool help = false;
    auto error = ParseOptions(argc, argv, 2, OpenOptionTable, [&](int id, const OptionArg& arg) -> std::string {
        if (id == HelpId) {
            help = true;
        } else {
            paths.push_back(arg.text.data()); // an argv string: zero-terminated
        }
        return {};
    });
    if (!error.empty()) return UsageError(error.c_str());
    if (help) return PrintHelp("open");
    if (paths.size() != 1) return UsageError("open takes one path");
    std::printf("qrvl: asking the browser to open %s\n", qrvl::BuildFileUrl(paths[0]).c_str());
    std::fflush(stdout);
    qrvl::OpenInBrowser(paths[0]);
    return ExitOk;
}

} // namespace qrvl::cli

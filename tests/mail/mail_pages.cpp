/*
 * Runs the Python checker over the given pages in one shell command and turns its exit status and
 * report into a gtest result.
 */
#include "mail_pages.h"

#ifdef QRVL_MAIL_PYTHON
#include <cstdio>

namespace qrvl::mail::test {

::testing::AssertionResult PagesParseClean(const std::vector<std::filesystem::path>& pages, bool fragment) {
    std::string command = QRVL_MAIL_PYTHON " " QRVL_MAIL_TEST_DIR "/check_html.py";
    if (fragment) command += " --fragment";
    for (const auto& page : pages) command += " '" + page.string() + "'";
    // The pipe carries only standard output; this brings Python's own error messages into the
    // report.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return ::testing::AssertionFailure() << "cannot run " << command;
    std::string report;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, got);
    const int status = pclose(pipe);
    // Including the count makes a run that skipped pages fail, even with exit status 0.
    const std::string clean = "checked " + std::to_string(pages.size()) + " pages, 0 problems";
    if (status != 0 || report.find(clean) == std::string::npos)
        return ::testing::AssertionFailure() << "exit status " << status << "\n" << report;
    return ::testing::AssertionSuccess();
}

} // namespace qrvl::mail::test
#endif

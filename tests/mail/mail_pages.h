// Pages of the mail tests checked by html5lib and the mail allowlist
// (check_html.py), through the distribution's Python. Only where that
// Python is (QRVL_MAIL_PYTHON; not under the Windows builds and wine).
#pragma once

#ifdef QRVL_MAIL_PYTHON
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qrvl::mail::test {

// Checks every page; passes when the checker exits 0 and reports exactly
// pages.size() pages with no problem, else fails with its report.
// With fragment, each file is a fragment: parsed inside a page of its own,
// it must be one wrapper element whose style rules all stay under it.
::testing::AssertionResult PagesParseClean(const std::vector<std::filesystem::path>& pages, bool fragment = false);

} // namespace qrvl::mail::test
#endif

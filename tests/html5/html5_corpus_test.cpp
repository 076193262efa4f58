// Documents written by other programs (tests/corpus): each converts without
// failing, in one piece or streamed, and each page is well-formed and parses
// in html5lib without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "html5_support.h"
#include "test_support.h"
#include "wellformed.h"

namespace qrvl::html5::test {
namespace {

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path root = QRVL_SOURCE_ROOT "/tests/corpus";
    if (!std::filesystem::exists(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".rtf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The files of the corpus that are not RTF at all (empty, a word, a lone
// control word): they are refused.
bool IsNotRtf(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name == "RtfParserTest_fail_4.rtf" || name == "RtfParserTest_fail_5.rtf" ||
           name == "RtfParserTest_fail_6.rtf";
}

TEST(Html5Corpus, EveryFileConvertsToAWellFormedPage) {
    const auto files = CorpusFiles();
    ASSERT_GT(files.size(), 50u) << "corpus not found under tests/corpus";
    int refused = 0;
    for (const auto& path : files) {
        const std::string rtf = qrvl::test::ReadFile(path);
        const Page page = ConvertMemory(rtf);
        if (IsNotRtf(path)) {
            EXPECT_EQ(QRVL_NOT_RTF, page.status) << path;
            EXPECT_EQ("", page.output) << path;
            ++refused;
            continue;
        }
        EXPECT_EQ(QRVL_OK, page.status) << path;
        EXPECT_EQ("", CheckWellFormed(page.output)) << path;
        EXPECT_NE(std::string::npos, page.output.find("</html>\n")) << path;
        // Streaming in odd pieces gives the same bytes.
        const Page streamed = ConvertStream(rtf, 4093);
        EXPECT_EQ(page.output, streamed.output) << path;
        EXPECT_EQ(page.repairs, streamed.repairs) << path;
        // Text output of the same document.
        const Page text = ConvertMemory(rtf, QRVL_FORMAT_TEXT);
        EXPECT_EQ(QRVL_OK, text.status) << path;
        EXPECT_EQ(std::string::npos, text.output.find('\r')) << path;
    }
    EXPECT_EQ(3, refused);
}

TEST(Html5Corpus, PagesParseWithoutErrorsInHtml5lib) {
    const auto files = CorpusFiles();
    ASSERT_GT(files.size(), 50u);
    qrvl::test::TempDir dir;
    int index = 0;
    for (const auto& path : files) {
        if (IsNotRtf(path)) continue;
        const std::string stem = std::to_string(++index) + "-" + path.stem().string();
        qrvl::test::WriteFile(dir / (stem + ".html"), ConvertMemory(qrvl::test::ReadFile(path)).output);
    }
#ifndef _WIN32
    EXPECT_TRUE(Html5libFindsNoErrors(dir.path()));
#endif
}

} // namespace
} // namespace qrvl::html5::test

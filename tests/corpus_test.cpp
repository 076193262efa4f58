// Documents written by other programs: each converts without a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    fs::path root = fs::path(QRVL_SHARED_DIR) / "corpus";
    if (!fs::exists(root)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".rtf") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Documents whose braces do not balance (checked by hand): these end with
// the status their first fault gives. Every other document must give Ok.
const std::map<std::string, ConvertStatus> Malformed = {
    {"rtfpipe/RtfParserTest_fail_2.rtf", ConvertStatus::StackUnderflow}, // one "}" too many at the end
    {"rtfpipe/RtfParserTest_fail_3.rtf", ConvertStatus::UnmatchedBrace}, // last "}" missing
    {"tika/test_list_override.rtf", ConvertStatus::UnmatchedBrace},      // 39 "{" against 38 "}"
    {"tika/testBinControlWord.rtf", ConvertStatus::UnmatchedBrace},      // a "}" lies inside \bin10 data
    {"tika/testRTFTIKA_1713.rtf", ConvertStatus::StackUnderflow},        // 43 "{" against 44 "}"
    {"tika/testRTFTIKA_2500.rtf", ConvertStatus::StackUnderflow},        // 9 "{" against 10 "}"
};

TEST(Corpus, EveryDocumentConverts) {
    auto files = CorpusFiles();
    ASSERT_GT(files.size(), 50u) << "corpus not found under " << QRVL_SHARED_DIR;
    for (const fs::path& file : files) {
        std::string rtf = ReadFile(file);
        Converted whole = Convert(rtf);
        Converted small = Convert(rtf, 7);
        EXPECT_EQ(whole.status, small.status) << file;
        EXPECT_EQ(whole.html, small.html) << file;
        std::string name = fs::relative(file, fs::path(QRVL_SHARED_DIR) / "corpus/public").generic_string();
        auto known = Malformed.find(name);
        ConvertStatus expected = known == Malformed.end() ? ConvertStatus::Ok : known->second;
        EXPECT_EQ(StatusName(expected), std::string(StatusName(whole.status))) << name;
    }
}

} // namespace
} // namespace qrvl::test

// Documents written by other programs (tests/corpus): each converts without
// a fault, and tests/corpus/SOURCES.md accounts for each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    fs::path root = QRVL_CORPUS_DIR;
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
    ASSERT_GT(files.size(), 50u) << "corpus not found under " << QRVL_CORPUS_DIR;
    for (const fs::path& file : files) {
        std::string rtf = ReadFile(file);
        Converted whole = Convert(rtf);
        Converted small = Convert(rtf, 7);
        EXPECT_EQ(whole.status, small.status) << file;
        EXPECT_EQ(whole.html, small.html) << file;
        std::string name = fs::relative(file, QRVL_CORPUS_DIR).generic_string();
        auto known = Malformed.find(name);
        ConvertStatus expected = known == Malformed.end() ? ConvertStatus::Ok : known->second;
        EXPECT_EQ(StatusName(expected), std::string(StatusName(whole.status))) << name;
    }
}

// The rows "| `folder/name.rtf` | bytes | ..." of SOURCES.md, by name.
std::map<std::string, std::uintmax_t> ListedDocuments(const fs::path& sources) {
    std::map<std::string, std::uintmax_t> listed;
    std::ifstream in(sources);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| `", 0) != 0) continue;
        std::size_t nameEnd = line.find('`', 3);
        if (nameEnd == std::string::npos) continue;
        std::string name = line.substr(3, nameEnd - 3);
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".rtf") != 0) continue; // a folder row
        std::size_t bytesStart = line.find("| ", nameEnd) + 2;
        listed[name] = std::stoull(line.substr(bytesStart, line.find(' ', bytesStart) - bytesStart));
    }
    return listed;
}

// Each document has its origin and licence on record, with its size as
// copied (a changed byte count means the file was altered after it was
// recorded), and no row names a document that is not there. Each folder
// carries the licence texts its row names.
TEST(Corpus, SourcesAccountForEveryDocument) {
    const fs::path root = QRVL_CORPUS_DIR;
    auto listed = ListedDocuments(root / "SOURCES.md");
    ASSERT_GT(listed.size(), 50u) << "no document rows in " << (root / "SOURCES.md");
    std::map<std::string, std::uintmax_t> present;
    for (const fs::path& file : CorpusFiles()) present[fs::relative(file, root).generic_string()] = fs::file_size(file);
    for (const auto& [name, bytes] : present) {
        auto row = listed.find(name);
        if (row == listed.end())
            ADD_FAILURE() << name << " is not listed in SOURCES.md";
        else
            EXPECT_EQ(row->second, bytes) << name;
    }
    for (const auto& [name, bytes] : listed)
        EXPECT_TRUE(present.count(name)) << "SOURCES.md lists " << name << ", which is not there";
    const char* const licenceTexts[] = {"pandoc/COPYING", "pandoc/COPYRIGHT", "rtfpipe/LICENSE.txt", "tika/LICENSE.txt",
                                        "tika/NOTICE.txt"};
    for (const char* text : licenceTexts)
        EXPECT_GT(fs::exists(root / text) ? fs::file_size(root / text) : 0u, 0u) << text;
}

} // namespace
} // namespace qrvl::test

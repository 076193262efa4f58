// The converter fuzzer's dictionary must hold every keyword of the table, so
// a keyword added to the table is not left out of fuzzing.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "legacy/converter/keywords.h"

namespace qrvl::test {
namespace {

// The quoted value of each name="value" line, with \\, \" and \xHH undone.
std::set<std::string> DictionaryEntries(const char* path) {
    std::set<std::string> entries;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t open = line.find('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || line.back() != '"') continue;
        std::string value;
        for (std::size_t i = open + 1; i + 1 < line.size(); ++i) {
            if (line[i] != '\\') {
                value += line[i];
            } else if (line[i + 1] == 'x') {
                value += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                value += line[++i];
            }
        }
        entries.insert(value);
    }
    return entries;
}

TEST(FuzzDictionary, HoldsEveryKeywordAndTheSyntaxBytes) {
    auto entries = DictionaryEntries(QRVL_SOURCE_ROOT "/fuzz/converter.dict");
    ASSERT_GE(entries.size(), 94u);
    for (const KeywordEntry& row : KeywordTable) {
        std::string written = "\\";
        written += row.keyword;
        EXPECT_EQ(1u, entries.count(written)) << "keyword " << row.keyword;
    }
    for (const char* syntax : {"{", "}", "\\'", "\\*"}) EXPECT_EQ(1u, entries.count(syntax)) << syntax;
}

} // namespace
} // namespace qrvl::test

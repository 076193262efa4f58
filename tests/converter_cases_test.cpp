// Runs the conversion examples of data/converter_cases.txt.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace qrvl::test {
namespace {

struct Case {
    std::string name;
    std::string input;
    std::string status;
    std::string expected;
    int line;
};

// Names the case in test output (the default would dump its raw bytes,
// padding included).
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " (line " << c.line << ")"; }

// «hh» is the byte hh.
std::string DecodeBytes(const std::string& text) {
    static const std::string open = "\xC2\xAB", close = "\xC2\xBB";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, open.size(), open) == 0 && text.compare(i + open.size() + 2, close.size(), close) == 0) {
            out += static_cast<char>(std::stoi(text.substr(i + open.size(), 2), nullptr, 16));
            i += open.size() + 2 + close.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::vector<Case> LoadCases() {
    std::ifstream in(QRVL_TEST_DATA "/converter_cases.txt", std::ios::binary);
    std::vector<Case> cases;
    std::string line;
    enum { Outside, Input, Expected } where = Outside;
    int number = 0;
    Case current;
    auto appendLine = [](std::string& text, const std::string& l, bool& first) {
        if (!first) text += '\n';
        text += l;
        first = false;
    };
    bool first = true;
    while (std::getline(in, line)) {
        ++number;
        if (where == Outside && line.rfind("=== ", 0) == 0) {
            current = Case{line.substr(4), {}, {}, {}, number};
            where = Input;
            first = true;
        } else if (where == Input && line.rfind("--- ", 0) == 0) {
            current.status = line.substr(4);
            where = Expected;
            first = true;
        } else if (where == Input) {
            appendLine(current.input, line, first);
        } else if (where == Expected && line == "===") {
            cases.push_back(current);
            where = Outside;
        } else if (where == Expected) {
            appendLine(current.expected, line, first);
        }
    }
    return cases;
}

std::string TestName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return "line" + std::to_string(info.param.line) + "_" + name;
}

class ConverterCase : public testing::TestWithParam<Case> {};

TEST_P(ConverterCase, GivesExpectedHtmlAndStatus) {
    const Case& c = GetParam();
    std::string input = DecodeBytes(c.input);
    Converted whole = Convert(input);
    EXPECT_EQ(c.status, StatusName(whole.status)) << c.name;
    EXPECT_EQ(Crlf(DecodeBytes(c.expected)), whole.html) << c.name;
    // The reader's block size must not change anything.
    Converted byteByByte = Convert(input, 1);
    EXPECT_EQ(whole.status, byteByByte.status);
    EXPECT_EQ(whole.html, byteByByte.html);
}

INSTANTIATE_TEST_SUITE_P(Examples, ConverterCase, testing::ValuesIn(LoadCases()), TestName);

TEST(ConverterCases, FileHoldsTheExamples) { EXPECT_GE(LoadCases().size(), 100u); }

} // namespace
} // namespace qrvl::test

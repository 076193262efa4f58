// Runs the conversion examples of data/html5_cases.txt and
// data/html5_structure_cases.txt (headings, lists, tables, links, notes) and
// data/html5_picture_cases.txt and data/html5_look_cases.txt, and the Markdown of
// data/markdown_cases.txt: each case's output,
// status and first fault; the same output when the input arrives through a
// read callback a byte at a time; and every page well-formed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "html5_support.h"
#include "test_support.h"
#include "wellformed.h"

namespace qrvl::html5::test {
namespace {

struct Case {
    std::string name;
    std::string input;
    std::string status;     // the status returned
    std::string firstFault; // the first repaired fault, "" for none
    int format = QRVL_FORMAT_HTML;
    unsigned flags = QRVL_FLAG_FRAGMENT | QRVL_FLAG_NO_STYLE; // the look only where a case asks (+style)
    std::string expected;
    int line = 0;
    std::string file; // the table it comes from, without ".txt"
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " (" << c.file << ".txt line " << c.line << ")"; }

// "--- Status [FirstFault] [+page] [+text] [+markdown] [+front-matter] [+keep-headers] [+strict] [+style]"
void ReadHeader(const std::string& header, Case& c) {
    std::istringstream words(header);
    std::string word;
    words >> c.status;
    while (words >> word) {
        if (word == "+page")
            c.flags &= ~QRVL_FLAG_FRAGMENT;
        else if (word == "+text")
            c.format = QRVL_FORMAT_TEXT;
        else if (word == "+markdown")
            c.format = QRVL_FORMAT_MARKDOWN;
        else if (word == "+front-matter")
            c.flags |= QRVL_FLAG_FRONT_MATTER;
        else if (word == "+keep-headers")
            c.flags |= QRVL_FLAG_KEEP_HEADERS;
        else if (word == "+strict")
            c.flags |= QRVL_FLAG_STRICT;
        else if (word == "+style")
            c.flags &= ~QRVL_FLAG_NO_STYLE;
        else
            c.firstFault = word;
    }
}

// The case tables, each in the format described at the top of html5_cases.txt.
constexpr const char* CaseFiles[] = {"html5_cases", "html5_structure_cases", "html5_picture_cases", "html5_look_cases",
                                     "markdown_cases"};

void LoadCaseFile(const std::string& file, std::vector<Case>& cases) {
    std::ifstream in(QRVL_TEST_DATA "/" + file + ".txt", std::ios::binary);
    std::string line;
    enum { Outside, Input, Expected } where = Outside;
    int number = 0;
    Case current;
    bool first = true;
    auto appendLine = [&first](std::string& text, const std::string& l) {
        if (!first) text += '\n';
        text += l;
        first = false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (where == Outside && line.rfind("=== ", 0) == 0) {
            current = Case{};
            current.file = file;
            current.name = line.substr(4);
            current.line = number;
            where = Input;
            first = true;
        } else if (where == Input && line.rfind("--- ", 0) == 0) {
            ReadHeader(line.substr(4), current);
            where = Expected;
            first = true;
        } else if (where == Input) {
            appendLine(current.input, line);
        } else if (where == Expected && line == "===") {
            cases.push_back(current);
            where = Outside;
        } else if (where == Expected) {
            appendLine(current.expected, line);
        }
    }
}

std::vector<Case> LoadCases() {
    std::vector<Case> cases;
    for (const char* file : CaseFiles) LoadCaseFile(file, cases);
    return cases;
}

std::string TestName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::string prefix = info.param.file == "html5_cases"             ? "line"
                               : info.param.file == "html5_structure_cases" ? "structure_line"
                               : info.param.file == "html5_picture_cases"   ? "picture_line"
                               : info.param.file == "markdown_cases"        ? "markdown_line"
                                                                            : "look_line";
    return prefix + std::to_string(info.param.line) + "_" + name;
}

class Html5Case : public testing::TestWithParam<Case> {};

TEST_P(Html5Case, GivesExpectedOutputAndStatus) {
    const Case& c = GetParam();
    const std::string input = DecodeBytes(c.input);
    const Page page = ConvertMemory(input, c.format, c.flags);
    EXPECT_EQ(c.status, StatusName(page.status));
    EXPECT_EQ(c.firstFault, page.firstFault ? StatusName(page.firstFault) : "");
    // Every expected output ends with a line end, which the fixture's
    // last line end before "===" stands for.
    if (c.status == "Ok") {
        EXPECT_EQ(DecodeBytes(c.expected) + "\n", page.output);
    }
    if (c.format == QRVL_FORMAT_HTML) {
        EXPECT_EQ("", CheckWellFormed(page.output));
    }
    // The source's block size changes nothing.
    const Page streamed = ConvertStream(input, 1, c.format, c.flags);
    EXPECT_EQ(page.status, streamed.status);
    EXPECT_EQ(page.output, streamed.output);
    EXPECT_EQ(page.repairs, streamed.repairs);
    EXPECT_EQ(page.firstOffset, streamed.firstOffset);
}

INSTANTIATE_TEST_SUITE_P(Examples, Html5Case, testing::ValuesIn(LoadCases()), TestName);

TEST(Html5Cases, FilesHoldTheExamples) {
    std::vector<Case> cases;
    LoadCaseFile("html5_cases", cases);
    EXPECT_GE(cases.size(), 60u);
    cases.clear();
    LoadCaseFile("html5_structure_cases", cases);
    EXPECT_GE(cases.size(), 20u);
    cases.clear();
    LoadCaseFile("html5_picture_cases", cases);
    EXPECT_GE(cases.size(), 25u);
    cases.clear();
    LoadCaseFile("html5_look_cases", cases);
    EXPECT_GE(cases.size(), 10u);
    cases.clear();
    LoadCaseFile("markdown_cases", cases);
    EXPECT_GE(cases.size(), 15u);
}

// The whole page of every case, and the body of each, parse with no error,
// with the look and without.
TEST(Html5Cases, PagesParseWithoutErrorsInHtml5lib) {
    qrvl::test::TempDir dir;
    int index = 0;
    for (const Case& c : LoadCases()) {
        if (c.format != QRVL_FORMAT_HTML || c.status != "Ok") continue;
        const std::string input = DecodeBytes(c.input);
        const std::string stem = "case" + std::to_string(++index) + "-" + c.file + "-line" + std::to_string(c.line);
        qrvl::test::WriteFile(dir / (stem + ".html"),
                              ConvertMemory(input, QRVL_FORMAT_HTML, c.flags & ~QRVL_FLAG_FRAGMENT).output);
        qrvl::test::WriteFile(dir / (stem + ".fragment.html"),
                              ConvertMemory(input, QRVL_FORMAT_HTML, c.flags | QRVL_FLAG_FRAGMENT).output);
        const unsigned look = c.flags & ~QRVL_FLAG_NO_STYLE;
        qrvl::test::WriteFile(dir / (stem + ".look.html"),
                              ConvertMemory(input, QRVL_FORMAT_HTML, look & ~QRVL_FLAG_FRAGMENT).output);
        qrvl::test::WriteFile(dir / (stem + ".look.fragment.html"),
                              ConvertMemory(input, QRVL_FORMAT_HTML, look | QRVL_FLAG_FRAGMENT).output);
    }
#ifndef _WIN32
    EXPECT_TRUE(Html5libFindsNoErrors(dir.path()));
#endif
}

} // namespace
} // namespace qrvl::html5::test

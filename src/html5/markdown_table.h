// Tables in Markdown: held until they end, then written as a pipe table when
// they are rectangular and their cells hold paragraphs only (the first row
// is the header row), else as an HTML <table> block whose cells hold
// Markdown between blank lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrvl::html5 {

struct MarkdownCell {
    std::string text; // the cell's blocks in Markdown, from column 0
    std::uint32_t colspan = 1, rowspan = 1;
    bool simple = true; // paragraphs only
};

struct MarkdownTable {
    std::vector<std::vector<MarkdownCell>> rows;
    std::string cell; // the open cell's output
};

// Appends the table, each line after the first indented by indent spaces
// (the caller has written the first line's indent).
void AppendMarkdownTable(std::string& out, const MarkdownTable& table, int indent);

} // namespace qrvl::html5

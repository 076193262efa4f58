/*
 * Renders a finished table into a local string in one of two forms, then copies it to the caller's
 * output. A shape check picks the form: a pipe table needs equally long rows, no merged cells and
 * only paragraphs, and the rest becomes HTML. Neither form deals with indentation. The last step
 * does that line by line, so that a table within a list item stays part of the item.
 */
#include "html5/markdown_table.h"

#include <string_view>

namespace qrvl::html5 {
namespace {

bool FitsPipeTable(const MarkdownTable& table) {
    // AppendPipeTable takes its column count from the first row, so a table with no rows or an
    // empty first row must not reach it.
    if (table.rows.empty() || table.rows.front().empty()) return false;
    const std::size_t columns = table.rows.front().size();
    for (const auto& row : table.rows) {
        if (row.size() != columns) return false;
        for (const MarkdownCell& cell : row)
            if (!cell.simple || cell.colspan != 1 || cell.rowspan != 1) return false;
    }
    return true;
}

// A cell of paragraphs on one line: the paragraphs joined by <br>.
void AppendPipeCell(std::string& line, std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    // Line ends are held as a flag, so that a run of them gives one break: the blank line between
    // two paragraphs does not become two. A raw line end would cut the row short.
    bool newline = false;
    for (const char ch : text) {
        if (ch == '\n') {
            newline = true;
            continue;
        }
        if (newline) line += "<br>";
        newline = false;
        line += ch;
    }
}

void AppendPipeTable(std::string& block, const MarkdownTable& table) {
    const std::size_t columns = table.rows.front().size();
    bool header = true;
    for (const auto& row : table.rows) {
        block += '|';
        for (const MarkdownCell& cell : row) {
            block += ' ';
            AppendPipeCell(block, cell.text);
            block += " |";
        }
        block += '\n';
        // Readers take the lines for a table only with this delimiter row under the first one,
        // with as many columns.
        if (header) {
            block += '|';
            for (std::size_t i = 0; i < columns; ++i) block += " --- |";
            block += '\n';
            header = false;
        }
    }
}

void AppendHtmlTable(std::string& block, const MarkdownTable& table) {
    block += "<table>\n";
    for (const auto& row : table.rows) {
        block += "<tr>\n";
        for (const MarkdownCell& cell : row) {
            block += "<td";
            if (cell.colspan > 1) block += " colspan=\"" + std::to_string(cell.colspan) + '"';
            if (cell.rowspan > 1) block += " rowspan=\"" + std::to_string(cell.rowspan) + '"';
            block += '>';
            std::string_view text = cell.text;
            while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
            if (!text.empty()) {
                // Blank lines end the HTML block: the cell's Markdown is read as Markdown.
                block += "\n\n";
                block += text;
                block += "\n\n";
            }
            block += "</td>\n";
        }
        block += "</tr>\n";
    }
    block += "</table>\n";
}

} // namespace

void AppendMarkdownTable(std::string& out, const MarkdownTable& table, int indent) {
    std::string block;
    if (FitsPipeTable(table))
        AppendPipeTable(block, table);
    else
        AppendHtmlTable(block, table);
    if (indent == 0) {
        out += block;
        return;
    }
    // Every line but the first, and but blank ones, indented.
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find('\n', start);
        if (end == std::string::npos) end = block.size();
        if (start > 0 && end > start) out.append(static_cast<std::size_t>(indent), ' ');
        // The count takes in the line end: with "ab\ncd\n" the first pass copies three bytes and
        // start moves to 3.
        out.append(block, start, end - start + 1);
        start = end + 1;
    }
}

} // namespace qrvl::html5

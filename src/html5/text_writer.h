// Renders document events as plain UTF-8 text for indexers: one line per
// paragraph, list items with their labels, cells separated by a tab, rows by
// a line end, notes at the end as "[1] text".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html5/events.h"
#include "html5/writer_route.h"

namespace qrvl::html5 {

struct TextWriter : WriterRoute {
    std::string notes;         // the notes' text, written at the end
    int cellDepth = 0;         // inside a cell, paragraphs are joined by spaces
    bool cellHasText = false;  // the open cell has written a paragraph already
    bool rowHasCell = false;   // the open row has written a cell already
    bool innerHasCell = false; // the same for a row of a table in a cell
    struct ListLevel {
        bool ordered = false;
        char numberType = '1';
        std::int64_t next = 1;
    };
    std::vector<ListLevel> lists; // the open lists, outermost first
    std::string label;            // the label of an item, written before its first paragraph
};

// The events that drive the writer; their user pointer is the writer.
Events TextWriterEvents(TextWriter& writer);

} // namespace qrvl::html5

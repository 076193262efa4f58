// Renders document events as Markdown (CommonMark with the GitHub
// extensions: pipe tables, strikethrough, footnotes), UTF-8 with LF line
// ends: ATX headings, paragraphs with backslash hard breaks, emphasis,
// nested lists with the document's numbers, tables, links, bookmarks as
// <a id>, notes as [^n] with their text at the end, pictures as
// ![alt](src). Every character of the text shows as itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "html5/events.h"
#include "html5/markdown_inline.h"
#include "html5/markdown_table.h"
#include "html5/picture_writer.h"
#include "html5/writer_route.h"

namespace qrvl::html5 {

struct MarkdownWriter : WriterRoute {
    bool frontMatter = false; // the document's title, author, ... as YAML front matter
    PictureWriter pictures;
    std::string notes; // the note definitions, written at the end
    // The block contexts, innermost last: the main text first, then a note,
    // header or table cell being written.
    std::vector<MarkdownContext> contexts;
    // The tables being held, innermost last (cells may hold tables).
    std::vector<std::unique_ptr<MarkdownTable>> tables;
    std::string linkHref, linkTitle; // the open link's
    std::string blockId;             // the id of the paragraph or heading about to begin
};

// The events that drive the writer; their user pointer is the writer.
// writer.out must be set first.
Events MarkdownWriterEvents(MarkdownWriter& writer);

// A picture known by its address only (a mail body's <img>), inside a
// paragraph: ![alt](src).
void WriteMarkdownPicture(MarkdownWriter& writer, std::string_view alt, std::string_view src);

} // namespace qrvl::html5

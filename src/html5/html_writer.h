// Renders document events as an HTML5 page (or only the body's content).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html5/events.h"
#include "html5/faults.h"
#include "html5/output.h"
#include "html5/picture_writer.h"

namespace qrvl::html5 {

struct HtmlWriter {
    Output* out = nullptr;
    bool fragment = false;     // the body's content only: no doctype, head or body
    std::string footnotes;     // the footnotes' markup, written at the end of the page
    std::string endnotes;      // the endnotes' markup, written after the footnotes
    std::string note;          // the markup of the note being read
    std::string aside;         // a header or footer, written after the block it stands in
    int noteDepth = 0;         // open Note blocks
    int asideDepth = 0;        // open Header/Footer blocks
    int mainDepth = 0;         // open blocks of the main text
    std::vector<char> closers; // per open heading or list: its level digit, or 'o'/'u'
    bool notesDue = false;     // the held notes passed their limit: written after the open block
    Faults* faults = nullptr;  // where that is reported, at *offset
    const std::uint64_t* offset = nullptr;
    PictureWriter pictures;
};

// The events that drive the writer; their user pointer is the writer.
Events HtmlWriterEvents(HtmlWriter& writer);

} // namespace qrvl::html5

// Renders document events as an HTML5 page (or only the body's content).
#pragma once

#include <string>

#include "html5/events.h"
#include "html5/output.h"

namespace qrvl::html5 {

struct HtmlWriter {
    Output* out = nullptr;
    bool fragment = false; // the body's content only: no doctype, head or body
    std::string notes;     // the notes' markup, written at the end of the page
    std::string aside;     // a header or footer, written after the block it stands in
    int noteDepth = 0;     // open Note blocks
    int asideDepth = 0;    // open Header/Footer blocks
    int mainDepth = 0;     // open blocks of the main text
};

// The events that drive the writer; their user pointer is the writer.
Events HtmlWriterEvents(HtmlWriter& writer);

} // namespace qrvl::html5

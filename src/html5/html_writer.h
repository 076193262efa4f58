// Renders document events as an HTML5 page (or only the body's content).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html5/events.h"
#include "html5/look_css.h"
#include "html5/picture_writer.h"
#include "html5/writer_route.h"

namespace qrvl::html5 {

struct HtmlWriter : WriterRoute {
    bool fragment = false;     // the body's content only: no doctype, head or body
    std::string footnotes;     // the footnotes' markup, written at the end of the page
    std::string endnotes;      // the endnotes' markup, written after the footnotes
    std::vector<char> closers; // per open heading or list: its level digit, or 'o'/'u'
    PictureWriter pictures;
    LookCss look;
    std::vector<bool> styled; // per open styled span: it was written (it has a look of its own)
};

// The events that drive the writer; their user pointer is the writer.
Events HtmlWriterEvents(HtmlWriter& writer);

} // namespace qrvl::html5

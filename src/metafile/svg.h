// Windows metafiles (WMF, EMF) drawn as SVG.
#pragma once

#include <cstddef>
#include <string>

namespace qrvl::metafile {

enum class Format : unsigned char { Wmf, Emf };

struct SvgResult {
    bool drawn = false;           // something was drawn; when false the caller shows a placeholder
    bool complete = false;        // every record was understood
    bool full = false;            // records were left out to keep the SVG under the limit
    double width = 0, height = 0; // the picture's size in CSS pixels from its header, 0 when unknown
};

// The most SVG one picture may become: a metafile that wraps a large
// bitmap needs a third more than the bitmap; drawings need far less.
inline constexpr std::size_t SvgLimit = 96u << 20;

// Appends a standalone SVG document for the metafile in [data, data + size) to svg.
// WMF with or without the placeable header; never reads outside the buffer.
// When nothing could be drawn (drawn == false) svg is left as it was. The
// drawn elements stop before they pass limit bytes (full is then set).
SvgResult RenderSvg(Format format, const unsigned char* data, std::size_t size, std::string& svg,
                    std::size_t limit = SvgLimit);

} // namespace qrvl::metafile

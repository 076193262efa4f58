#include "metafile/svg.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "metafile/canvas.h"
#include "metafile/emf.h"
#include "metafile/wmf.h"
#include "metafile/xml_out.h"

namespace qrvl::metafile {

namespace {

// A picture larger than this in CSS pixels has a header that lies.
constexpr double LargestSide = 100000;

double Sane(double side) { return std::isfinite(side) && side > 0 && side <= LargestSide ? side : 0; }

} // namespace

SvgResult RenderSvg(Format format, const unsigned char* data, std::size_t size, std::string& svg, std::size_t limit) {
    SvgResult result;
    if (data == nullptr) size = 0;
    Canvas canvas;
    canvas.limit = limit;
    const bool known = format == Format::Wmf ? PlayWmf(canvas, data, size) : PlayEmf(canvas, data, size);
    result.width = Sane(canvas.cssWidth);
    result.height = Sane(canvas.cssHeight);
    if (result.width == 0 || result.height == 0) result.width = result.height = 0;
    if (!known || !canvas.drawn) {
        result.complete = known && canvas.complete;
        result.full = canvas.full;
        return result;
    }
    result.drawn = true;
    result.complete = canvas.complete;
    result.full = canvas.full;
    CloseBody(canvas);

    // What the picture shows: its frame, else all that was drawn.
    double box[4];
    if (canvas.haveFrame) {
        std::copy(canvas.frame, canvas.frame + 4, box);
    } else if (canvas.haveBounds) {
        std::copy(canvas.bounds, canvas.bounds + 4, box);
    } else {
        box[0] = box[1] = 0;
        box[2] = box[3] = 1;
    }
    if (!(box[2] - box[0] > 0.01)) box[2] = box[0] + 1;
    if (!(box[3] - box[1] > 0.01)) box[3] = box[1] + 1;

    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"";
    if (result.width > 0) {
        svg += " width=\"";
        AppendNumber(svg, result.width);
        svg += "\" height=\"";
        AppendNumber(svg, result.height);
        svg += '"';
    }
    svg += " viewBox=\"";
    AppendNumber(svg, box[0]);
    svg += ' ';
    AppendNumber(svg, box[1]);
    svg += ' ';
    AppendNumber(svg, box[2] - box[0]);
    svg += ' ';
    AppendNumber(svg, box[3] - box[1]);
    svg += "\" preserveAspectRatio=\"none\">\n";
    if (svg.size() < canvas.body.size()) {
        // The drawn elements are the bulk: the head goes in front of them
        // rather than they being copied.
        canvas.body.insert(0, svg);
        svg = std::move(canvas.body);
    } else {
        svg += canvas.body;
    }
    svg += "</svg>\n";
    return result;
}

} // namespace qrvl::metafile

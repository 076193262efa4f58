#include "metafile/raster_ops.h"

namespace qrvl::metafile {

void FillBlit(Canvas& canvas, std::uint32_t rop, double x, double y, double width, double height) {
    switch (rop) {
    case PatCopy: FillRectangle(canvas, x, y, x + width, y + height, true, 0); break;
    case Whiteness: FillRectangle(canvas, x, y, x + width, y + height, false, 0xFFFFFF); break;
    case Blackness: FillRectangle(canvas, x, y, x + width, y + height, false, 0); break;
    default: canvas.complete = false; break;
    }
}

bool BitmapShows(Canvas& canvas, std::uint32_t rop) {
    if (rop == SrcPaint) return false;
    if (rop == SrcCopy || rop == SrcAnd) return true;
    canvas.complete = false;
    return false;
}

} // namespace qrvl::metafile

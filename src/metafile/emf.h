// Plays an enhanced metafile (EMF) onto a canvas.
#pragma once

#include <cstddef>

#include "metafile/canvas.h"

namespace qrvl::metafile {

// The picture's size in CSS pixels, from the header's frame.
struct EmfSize {
    double width = 0, height = 0;
};

// False when the data is not an EMF (no header). Otherwise draws what it
// can; the canvas says whether every record was understood.
bool PlayEmf(Canvas& canvas, const unsigned char* data, std::size_t size, EmfSize& picture);

} // namespace qrvl::metafile

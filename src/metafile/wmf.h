// Plays a Windows metafile (WMF) onto a canvas.
#pragma once

#include <cstddef>

#include "metafile/canvas.h"

namespace qrvl::metafile {

// The picture's size in CSS pixels when a placeable header gives it.
struct WmfSize {
    double width = 0, height = 0;
};

// False when the data is not a WMF (no header). Otherwise draws what it
// can; the canvas says whether every record was understood.
bool PlayWmf(Canvas& canvas, const unsigned char* data, std::size_t size, WmfSize& picture);

} // namespace qrvl::metafile

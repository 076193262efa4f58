// Plays a Windows metafile (WMF) onto a canvas.
#pragma once

#include <cstddef>

#include "metafile/canvas.h"

namespace qrvl::metafile {

// False when the data is not a WMF (no header). Otherwise draws what it
// can; the canvas says whether every record was understood, and the
// picture's size when a placeable header gives it.
bool PlayWmf(Canvas& canvas, const unsigned char* data, std::size_t size);

} // namespace qrvl::metafile

// Plays an enhanced metafile (EMF) onto a canvas.
#pragma once

#include <cstddef>

#include "metafile/canvas.h"

namespace qrvl::metafile {

// False when the data is not an EMF (no header). Otherwise draws what it
// can; the canvas says whether every record was understood, and the
// picture's size from the header's frame.
bool PlayEmf(Canvas& canvas, const unsigned char* data, std::size_t size);

} // namespace qrvl::metafile

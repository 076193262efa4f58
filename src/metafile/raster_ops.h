// The raster operations of the blit records (BitBlt, StretchBlt, PatBlt and
// the DIB blits), as both players draw them on white paper.
#pragma once

#include <cstdint>

#include "metafile/canvas.h"

namespace qrvl::metafile {

inline constexpr std::uint32_t Blackness = 0x00000042; // black
inline constexpr std::uint32_t Whiteness = 0x00FF0062; // white
inline constexpr std::uint32_t PatCopy = 0x00F00021;   // the brush
inline constexpr std::uint32_t SrcCopy = 0x00CC0020;   // the source as it is
inline constexpr std::uint32_t SrcAnd = 0x008800C6;    // the source ANDed onto the page
inline constexpr std::uint32_t SrcPaint = 0x00EE0086;  // the source ORed onto the page

// A rectangle filled without a source bitmap (PatBlt, or a blit record that
// carries none): with the brush, white or black; other operations are not
// drawn and leave the canvas incomplete.
void FillBlit(Canvas& canvas, std::uint32_t rop, double x, double y, double width, double height);

// Whether a bitmap drawn with `rop` shows as it is. A transparent bitmap is
// often drawn as a mask ORed onto the page, then the picture ANDed: on white
// paper the mask adds nothing (false) and the picture shows as it is
// (true). Other operations are not drawn: false, the canvas incomplete.
bool BitmapShows(Canvas& canvas, std::uint32_t rop);

} // namespace qrvl::metafile

// The properties of a picture as its \pict group gives them, and the size
// it is shown at.
#pragma once

#include <cstdint>
#include <string>

#include "html5/events.h"
#include "html5/picture_type.h"

namespace qrvl::html5 {

// The words of \pict (Action::PictWord); PictFormatWord + a PictureFormat
// names the format.
enum PictWordKind : std::int32_t {
    PicWidth = 0, // \picw: pixels for bitmaps, hundredths of a millimetre for metafiles
    PicHeight,
    PicGoalWidth, // \picwgoal: twips
    PicGoalHeight,
    PicScaleX, // \picscalex: percent
    PicScaleY,
    BitsPerPixel, // \wbmbitspixel
    Planes,       // \wbmplanes
    WidthBytes,   // \wbmwidthbytes
    PictFormatWord = 16,
};

struct PictureProps {
    PictureFormat format = PictureFormat::None;
    std::int32_t width = 0, height = 0;         // \picw, \pich
    std::int32_t goalWidth = 0, goalHeight = 0; // \picwgoal, \pichgoal
    std::int32_t scaleX = 100, scaleY = 100;
    std::int32_t bitsPerPixel = 1, planes = 1, widthBytes = 0;
    std::string alt; // the description from \picprop
};

// The longest description kept, in bytes.
inline constexpr std::size_t MaxDescriptionSize = 4096;
// A side longer than this many CSS pixels is no size a page can use: the
// picture is then written with none.
inline constexpr std::int64_t MaxShownSide = 32767;

// Applies one \pict word.
void PictureWord(PictureProps& props, std::int32_t kind, std::int32_t parameter);

// The size the picture is shown at, in CSS pixels: the goal size (twips)
// scaled, else \picw and \pich in their units, scaled. Both 0 when either
// side is 0, negative or too large.
void ShownSize(const PictureProps& props, std::uint32_t& width, std::uint32_t& height);

// The event record for the picture, with alt as its description.
PictureInfo MakePictureInfo(const PictureProps& props, std::string_view alt);

} // namespace qrvl::html5

#include "html5/picture.h"

namespace qrvl::html5 {
namespace {

// One side in CSS pixels (1/96 inch), rounded; -1 when it is no size. A
// goal is in twips (15 to a pixel); a natural size in pixels, or for a
// metafile in hundredths of a millimetre (2540 to an inch).
std::int64_t Side(std::int32_t value, bool goal, std::int32_t scale, bool metafile) {
    if (value <= 0) return -1;
    if (scale <= 0) scale = 100; // no scale, or one that would show nothing
    std::int64_t numerator = std::int64_t{value} * scale, denominator = 100;
    if (goal) {
        denominator *= 15;
    } else if (metafile) {
        numerator *= 96;
        denominator *= 2540;
    }
    const std::int64_t px = (numerator + denominator / 2) / denominator;
    if (px > MaxShownSide) return -1;
    return px < 1 ? 1 : px;
}

} // namespace

void PictureWord(PictureProps& p, std::int32_t kind, std::int32_t parameter) {
    if (kind >= PictFormatWord) {
        p.format = static_cast<PictureFormat>(kind - PictFormatWord);
        return;
    }
    switch (kind) {
    case PicWidth: p.width = parameter; break;
    case PicHeight: p.height = parameter; break;
    case PicGoalWidth: p.goalWidth = parameter; break;
    case PicGoalHeight: p.goalHeight = parameter; break;
    case PicScaleX: p.scaleX = parameter; break;
    case PicScaleY: p.scaleY = parameter; break;
    case BitsPerPixel: p.bitsPerPixel = parameter; break;
    case Planes: p.planes = parameter; break;
    case WidthBytes: p.widthBytes = parameter; break;
    default: break;
    }
}

void ShownSize(const PictureProps& p, std::uint32_t& width, std::uint32_t& height) {
    // \picw and \pich of a metafile are in hundredths of a millimetre; of a bitmap, in pixels.
    const bool metafile = IsMetafile(p.format) || p.format == PictureFormat::Pict || p.format == PictureFormat::Other;
    // Both sides from the goal when it gives one, so that a bad goal is no
    // size rather than half of one.
    const bool goal = p.goalWidth != 0 || p.goalHeight != 0;
    const std::int64_t w = Side(goal ? p.goalWidth : p.width, goal, p.scaleX, metafile);
    const std::int64_t h = Side(goal ? p.goalHeight : p.height, goal, p.scaleY, metafile);
    if (w < 0 || h < 0) {
        width = height = 0;
        return;
    }
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
}

PictureInfo MakePictureInfo(const PictureProps& p, std::string_view alt) {
    PictureInfo info;
    info.format = p.format;
    ShownSize(p, info.width, info.height);
    info.alt = alt;
    info.ddb.width = p.width;
    info.ddb.height = p.height;
    info.ddb.bitsPerPixel = p.bitsPerPixel;
    info.ddb.planes = p.planes;
    info.ddb.widthBytes = p.widthBytes;
    return info;
}

} // namespace qrvl::html5

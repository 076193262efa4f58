#include "metafile/wmf.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "metafile/bytes.h"
#include "metafile/dib.h"
#include "metafile/raster_ops.h"
#include "metafile/records.h"
#include "metafile/xml_out.h"

namespace qrvl::metafile {

namespace {

// One record: its bytes, with reads that give 0 outside it.
struct Record : Bytes {
    // The parameters, 16-bit words after the size and the function.
    double Param(std::size_t i) const { return static_cast<std::int16_t>(U16(6 + 2 * i)); }
};

enum : unsigned {
    Eof = 0x0000,
    SetBkColor = 0x0201,
    SetBkMode = 0x0102,
    SetMapModeRecord = 0x0103,
    SetRop2 = 0x0104,
    SetRelAbs = 0x0105,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    SetTextCharExtra = 0x0108,
    SetTextColor = 0x0209,
    SetTextJustification = 0x020A,
    SetWindowOrgRecord = 0x020B,
    SetWindowExtRecord = 0x020C,
    SetViewportOrgRecord = 0x020D,
    SetViewportExtRecord = 0x020E,
    OffsetWindowOrg = 0x020F,
    ScaleWindowExtRecord = 0x0410,
    OffsetViewportOrg = 0x0211,
    ScaleViewportExtRecord = 0x0412,
    LineToRecord = 0x0213,
    MoveToRecord = 0x0214,
    ArcRecord = 0x0817,
    EllipseRecord = 0x0418,
    PieRecord = 0x081A,
    RectangleRecord = 0x041B,
    RoundRectRecord = 0x061C,
    PatBlt = 0x061D,
    SaveDcRecord = 0x001E,
    SetPixel = 0x041F,
    IntersectClipRect = 0x0416,
    SelectClipRegion = 0x012C,
    TextOut = 0x0521,
    PolygonRecord = 0x0324,
    PolylineRecord = 0x0325,
    Escape = 0x0626,
    RestoreDcRecord = 0x0127,
    SelectObjectRecord = 0x012D,
    SetTextAlign = 0x012E,
    ChordRecord = 0x0830,
    SetMapperFlags = 0x0231,
    ExtTextOut = 0x0A32,
    SetDibToDev = 0x0D33,
    SelectPalette = 0x0234,
    RealizePalette = 0x0035,
    AnimatePalette = 0x0436,
    SetPalEntries = 0x0037,
    PolyPolygonRecord = 0x0538,
    ResizePalette = 0x0139,
    DibBitBlt = 0x0940,
    DibStretchBlt = 0x0B41,
    DibCreatePatternBrush = 0x0142,
    StretchDib = 0x0F43,
    SetLayout = 0x0149,
    DeleteObjectRecord = 0x01F0,
    CreatePalette = 0x00F7,
    CreatePatternBrush = 0x01F9,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    CreateRegion = 0x06FF,
};

std::vector<Point> ReadPoints(const Record& r, std::size_t at, std::size_t count) {
    std::vector<Point> points(count);
    for (std::size_t i = 0; i < count; ++i) {
        points[i].x = static_cast<std::int16_t>(r.U16(at + 4 * i));
        points[i].y = static_cast<std::int16_t>(r.U16(at + 4 * i + 2));
    }
    return points;
}

// A bitmap record's packed bitmap at offset `at`.
void Bitmap(Canvas& canvas, const Record& r, std::size_t at, std::uint32_t rop, unsigned usage, double x, double y,
            double width, double height) {
    if (!BitmapShows(canvas, rop)) return;
    DibInfo dib;
    if (usage != 0 || at >= r.size || !ReadPackedDib(r.p + at, r.size - at, dib)) {
        canvas.complete = false;
        return;
    }
    DrawBitmap(canvas, x, y, width, height, r.p + at, r.p + at + dib.infoSize, dib);
}

void Text(Canvas& canvas, const Record& r, double x, double y, std::size_t at, std::size_t length, std::size_t dxAt) {
    if (at > r.size || length > r.size - at) {
        canvas.complete = false;
        return;
    }
    std::string escaped;
    if (!AppendEscapedAnsi(escaped, r.p + at, length, canvas.dc.font.charset)) canvas.complete = false;
    std::vector<double> advances;
    if (dxAt != 0 && dxAt <= r.size && (r.size - dxAt) / 2 >= length) {
        advances.resize(length);
        for (std::size_t i = 0; i < length; ++i) advances[i] = static_cast<std::int16_t>(r.U16(dxAt + 2 * i));
    }
    DrawText(canvas, {x, y}, escaped, advances);
}

// The fewest parameter words a record needs. Records of a fixed size say
// how many in their function's high byte; the others are listed.
std::size_t MinimumWords(unsigned function) {
    switch (function) {
    case TextOut: return 1;
    case ExtTextOut: return 4;
    case PolygonRecord:
    case PolylineRecord:
    case PolyPolygonRecord: return 1;
    case CreatePenIndirect: return 5;
    case CreateBrushIndirect: return 3;
    case CreateFontIndirect: return 9;
    case StretchDib: return 11;
    case DibStretchBlt: return 10;
    case DibBitBlt: return 8;
    case SetDibToDev: return 9;
    case Escape:
    case CreateRegion:
    case CreatePalette:
    case SetPalEntries:
    case AnimatePalette:
    case CreatePatternBrush:
    case DibCreatePatternBrush: return 0;
    default: return function >> 8;
    }
}

void Play(Canvas& canvas, const Record& r, std::uint32_t function) {
    DeviceContext& dc = canvas.dc;
    if (r.size < 6 + 2 * MinimumWords(function)) {
        canvas.complete = false; // too short for its fields
        return;
    }
    switch (function) {
    // State without anything to draw.
    case SetBkMode:
    case SetRop2:
    case SetRelAbs:
    case SetStretchBltMode:
    case SetTextCharExtra:
    case SetTextJustification:
    case SetMapperFlags:
    case SelectPalette:
    case RealizePalette:
    case AnimatePalette:
    case SetPalEntries:
    case ResizePalette:
    case Escape:
    case SetLayout: break;

    case SetBkColor: dc.backgroundColor = r.U32(6); break;
    case SetTextColor: dc.textColor = r.U32(6); break;
    case SetTextAlign: dc.textAlign = r.U16(6); break;
    case SetPolyFillMode: dc.polyFillMode = r.U16(6) == 2 ? 2 : 1; break;
    case SetMapModeRecord: SetMapMode(canvas, r.U16(6)); break;
    case SetWindowOrgRecord: SetWindowOrg(canvas, {r.Param(1), r.Param(0)}); break;
    case SetWindowExtRecord: SetWindowExt(canvas, {r.Param(1), r.Param(0)}); break;
    case SetViewportOrgRecord: SetViewportOrg(canvas, {r.Param(1), r.Param(0)}); break;
    case SetViewportExtRecord: SetViewportExt(canvas, {r.Param(1), r.Param(0)}); break;
    case OffsetWindowOrg: SetWindowOrg(canvas, {dc.windowOrg.x + r.Param(1), dc.windowOrg.y + r.Param(0)}); break;
    case OffsetViewportOrg: {
        Point org = dc.viewportOrgSet ? dc.viewportOrg : canvas.firstWindowOrg;
        SetViewportOrg(canvas, {org.x + r.Param(1), org.y + r.Param(0)});
        break;
    }
    case ScaleWindowExtRecord: ScaleWindowExt(canvas, r.Param(3), r.Param(2), r.Param(1), r.Param(0)); break;
    case ScaleViewportExtRecord: ScaleViewportExt(canvas, r.Param(3), r.Param(2), r.Param(1), r.Param(0)); break;

    case MoveToRecord: MoveTo(canvas, {r.Param(1), r.Param(0)}); break;
    case LineToRecord: LineTo(canvas, {r.Param(1), r.Param(0)}); break;
    case RectangleRecord: DrawRectangle(canvas, r.Param(3), r.Param(2), r.Param(1), r.Param(0)); break;
    case EllipseRecord: DrawEllipse(canvas, r.Param(3), r.Param(2), r.Param(1), r.Param(0)); break;
    case RoundRectRecord:
        DrawRoundRect(canvas, r.Param(5), r.Param(4), r.Param(3), r.Param(2), r.Param(1), r.Param(0));
        break;
    case ArcRecord:
    case PieRecord:
    case ChordRecord: {
        ArcKind kind = function == ArcRecord ? ArcKind::Arc : function == PieRecord ? ArcKind::Pie : ArcKind::Chord;
        DrawArc(canvas, kind, r.Param(7), r.Param(6), r.Param(5), r.Param(4), {r.Param(3), r.Param(2)},
                {r.Param(1), r.Param(0)});
        break;
    }
    case PolygonRecord:
    case PolylineRecord: {
        std::size_t count = r.U16(6);
        if (r.size < 8 || count > (r.size - 8) / 4) {
            canvas.complete = false;
            break;
        }
        std::vector<Point> points = ReadPoints(r, 8, count);
        if (function == PolygonRecord) {
            DrawPolygon(canvas, points);
        } else {
            DrawPolyline(canvas, points);
        }
        break;
    }
    case PolyPolygonRecord: {
        std::size_t polygons = r.U16(6);
        if (r.size < 8 || polygons > (r.size - 8) / 2) {
            canvas.complete = false;
            break;
        }
        std::vector<std::uint32_t> counts(polygons);
        std::size_t total = 0;
        for (std::size_t i = 0; i < polygons; ++i) total += counts[i] = r.U16(8 + 2 * i);
        std::size_t at = 8 + 2 * polygons;
        if (total > (r.size - at) / 4) {
            canvas.complete = false;
            break;
        }
        DrawPolyPolygon(canvas, ReadPoints(r, at, total), counts, true);
        break;
    }
    case SetPixel: {
        double y = r.Param(2), x = r.Param(3);
        FillRectangle(canvas, x, y, x + 1, y + 1, false, r.U32(6));
        break;
    }
    case PatBlt: FillBlit(canvas, r.U32(6), r.Param(5), r.Param(4), r.Param(3), r.Param(2)); break;

    case TextOut: {
        std::size_t length = r.U16(6);
        std::size_t after = 8 + (length + 1) / 2 * 2;
        Text(canvas, r, static_cast<std::int16_t>(r.U16(after + 2)), static_cast<std::int16_t>(r.U16(after)), 8, length,
             0);
        if (after + 4 > r.size) canvas.complete = false;
        break;
    }
    case ExtTextOut: {
        double y = r.Param(0), x = r.Param(1);
        std::size_t length = r.U16(10);
        unsigned options = r.U16(12);
        std::size_t at = 14;
        if (options & 0x0006) { // opaque or clipped: a rectangle comes first
            if (options & 0x0002)
                FillRectangle(canvas, r.Param(4), r.Param(5), r.Param(6), r.Param(7), false, dc.backgroundColor);
            at += 8;
        }
        Text(canvas, r, x, y, at, length, at + (length + 1) / 2 * 2);
        break;
    }

    case IntersectClipRect: IntersectClip(canvas, r.Param(3), r.Param(2), r.Param(1), r.Param(0)); break;
    case SelectClipRegion:
        // Word resets clipping with a region that is not one; a real
        // region is not drawn.
        if (r.U16(6) < canvas.objects.size() && canvas.objects[r.U16(6)].kind == ObjectKind::Other) {
            canvas.complete = false;
        } else {
            ResetClip(canvas);
        }
        break;

    case SaveDcRecord: SaveDc(canvas); break;
    case RestoreDcRecord: RestoreDc(canvas, static_cast<std::int16_t>(r.U16(6))); break;
    case SelectObjectRecord: SelectObject(canvas, r.U16(6)); break;
    case DeleteObjectRecord: DeleteObject(canvas, r.U16(6)); break;
    case CreatePenIndirect: AddObject(canvas, PenObject({r.U16(6), std::fabs(r.Param(1)), r.U32(12)})); break;
    case CreateBrushIndirect: AddObject(canvas, BrushObject({r.U16(6), r.U32(8)})); break;
    case CreateFontIndirect: AddObject(canvas, FontObject(ReadLogFont(r, 6, false))); break;
    case CreatePalette:
    case CreateRegion: AddObject(canvas, OtherObject()); break;
    case CreatePatternBrush:
    case DibCreatePatternBrush: AddObject(canvas, BrushObject({3, 0xFFFFFF})); break;

    case StretchDib: Bitmap(canvas, r, 28, r.U32(6), r.U16(10), r.Param(10), r.Param(9), r.Param(8), r.Param(7)); break;
    case DibStretchBlt:
        if (r.size / 2 == (function >> 8) + 3) { // no bitmap: a fill
            FillBlit(canvas, r.U32(6), r.Param(9), r.Param(8), r.Param(7), r.Param(6));
        } else {
            Bitmap(canvas, r, 26, r.U32(6), 0, r.Param(9), r.Param(8), r.Param(7), r.Param(6));
        }
        break;
    case DibBitBlt:
        if (r.size / 2 == (function >> 8) + 3) {
            FillBlit(canvas, r.U32(6), r.Param(8), r.Param(7), r.Param(6), r.Param(5));
        } else {
            Bitmap(canvas, r, 22, r.U32(6), 0, r.Param(7), r.Param(6), r.Param(5), r.Param(4));
        }
        break;
    case SetDibToDev: Bitmap(canvas, r, 24, SrcCopy, r.U16(6), r.Param(8), r.Param(7), r.Param(6), r.Param(5)); break;

    default: canvas.complete = false; break; // clipping, regions, flood fills, old bitmaps
    }
}

// A record's size counts 16-bit words; its function follows.
constexpr RecordHead Records{6, 0, 2, 4, false, Eof};

void PlayOne(Canvas& canvas, const Bytes& record, std::uint32_t function) { Play(canvas, Record{record}, function); }

} // namespace

bool PlayWmf(Canvas& canvas, const unsigned char* data, std::size_t size) {
    Record whole{{data, size}};
    std::size_t at = 0;
    canvas.flavor = Flavor::Wmf;
    if (whole.U32(0) == 0x9AC6CDD7u) {
        // The placeable header: the picture's box in logical units and how
        // many of them make an inch.
        double left = static_cast<std::int16_t>(whole.U16(6)), top = static_cast<std::int16_t>(whole.U16(8));
        double right = static_cast<std::int16_t>(whole.U16(10)), bottom = static_cast<std::int16_t>(whole.U16(12));
        double inch = whole.U16(14);
        if (inch == 0) inch = 1440;
        if (right != left && bottom != top) {
            canvas.logicalFrame[0] = left;
            canvas.logicalFrame[1] = top;
            canvas.logicalFrame[2] = right;
            canvas.logicalFrame[3] = bottom;
            canvas.haveLogicalFrame = true;
            canvas.cssWidth = (right > left ? right - left : left - right) * 96 / inch;
            canvas.cssHeight = (bottom > top ? bottom - top : top - bottom) * 96 / inch;
            canvas.cssPerDevice = 96 / inch;
        }
        at = 22;
    }
    if (size < at + 18) return false;
    unsigned type = whole.U16(at), headerWords = whole.U16(at + 2);
    if ((type != 1 && type != 2) || headerWords != 9) return false;
    canvas.objectLimit = whole.U16(at + 10);
    PlayRecords(canvas, whole, at + 18, Records, PlayOne);
    return true;
}

} // namespace qrvl::metafile

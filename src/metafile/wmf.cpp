#include "metafile/wmf.h"

#include <cstdint>
#include <string>
#include <vector>

#include "metafile/bytes.h"
#include "metafile/dib.h"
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
    SetMapMode = 0x0103,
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
    ScaleWindowExt = 0x0410,
    OffsetViewportOrg = 0x0211,
    ScaleViewportExt = 0x0412,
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

// Raster operations that draw without a source bitmap.
enum : std::uint32_t {
    Blackness = 0x00000042,
    Whiteness = 0x00FF0062,
    PatCopy = 0x00F00021,
    SrcCopy = 0x00CC0020,
    SrcAnd = 0x008800C6,
    SrcPaint = 0x00EE0086,
};

std::vector<Point> ReadPoints(const Record& r, std::size_t at, std::size_t count) {
    std::vector<Point> points(count);
    for (std::size_t i = 0; i < count; ++i) {
        points[i].x = static_cast<std::int16_t>(r.U16(at + 4 * i));
        points[i].y = static_cast<std::int16_t>(r.U16(at + 4 * i + 2));
    }
    return points;
}

// A rectangle filled without a source bitmap (PatBlt, a blit without one).
void Blit(Canvas& canvas, std::uint32_t rop, double x, double y, double width, double height) {
    switch (rop) {
    case PatCopy: FillRectangle(canvas, x, y, x + width, y + height, true, 0); break;
    case Whiteness: FillRectangle(canvas, x, y, x + width, y + height, false, 0xFFFFFF); break;
    case Blackness: FillRectangle(canvas, x, y, x + width, y + height, false, 0); break;
    default: canvas.complete = false; break;
    }
}

// A bitmap record's packed bitmap at offset `at`.
void Bitmap(Canvas& canvas, const Record& r, std::size_t at, std::uint32_t rop, unsigned usage, double x, double y,
            double width, double height) {
    // A transparent bitmap is often drawn as a mask ORed onto the page,
    // then the picture ANDed: on white paper the mask adds nothing and the
    // picture shows as it is.
    if (rop == SrcPaint) return;
    DibInfo dib;
    if (usage != 0 || (rop != SrcCopy && rop != SrcAnd) || at >= r.size || !ReadPackedDib(r.p + at, r.size - at, dib)) {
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

void CreateFont(Canvas& canvas, const Record& r) {
    GdiObject object;
    object.kind = ObjectKind::Font;
    Font& font = object.font;
    font.height = r.Param(0);
    font.escapement = r.Param(2);
    font.weight = static_cast<std::int16_t>(r.U16(14));
    font.italic = r.U8(16) != 0;
    font.underline = r.U8(17) != 0;
    font.strikeOut = r.U8(18) != 0;
    font.charset = static_cast<int>(r.U8(19));
    font.family = static_cast<int>(r.U8(23));
    // The face name, in the font's charset; read as ANSI.
    for (std::size_t i = 24; i < r.size && i < 24 + 32 && r.p[i] != 0; ++i)
        AppendFaceCharacter(font.face, Cp1252(r.p[i]));
    if (!AddObject(canvas, object)) canvas.complete = false;
}

void AddOther(Canvas& canvas, ObjectKind kind, std::uint32_t brushStyle) {
    GdiObject object;
    object.kind = kind;
    object.brush.style = brushStyle;
    if (!AddObject(canvas, object)) canvas.complete = false;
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

void Play(Canvas& canvas, const Record& r, unsigned function) {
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
    case SetMapMode: {
        unsigned mode = r.U16(6);
        if (mode >= 1 && mode <= 8) {
            dc.mapMode = static_cast<int>(mode);
        } else {
            canvas.complete = false;
        }
        break;
    }
    case SetWindowOrgRecord: SetWindowOrg(canvas, {r.Param(1), r.Param(0)}); break;
    case SetWindowExtRecord:
        if (!SetWindowExt(canvas, {r.Param(1), r.Param(0)})) canvas.complete = false;
        break;
    case SetViewportOrgRecord: SetViewportOrg(canvas, {r.Param(1), r.Param(0)}); break;
    case SetViewportExtRecord:
        if (!SetViewportExt(canvas, {r.Param(1), r.Param(0)})) canvas.complete = false;
        break;
    case OffsetWindowOrg: SetWindowOrg(canvas, {dc.windowOrg.x + r.Param(1), dc.windowOrg.y + r.Param(0)}); break;
    case OffsetViewportOrg: {
        Point org = dc.viewportOrgSet ? dc.viewportOrg : canvas.firstWindowOrg;
        SetViewportOrg(canvas, {org.x + r.Param(1), org.y + r.Param(0)});
        break;
    }
    case ScaleWindowExt:
    case ScaleViewportExt: {
        double yDenom = r.Param(0), yNum = r.Param(1), xDenom = r.Param(2), xNum = r.Param(3);
        if (xDenom == 0 || yDenom == 0) {
            canvas.complete = false;
            break;
        }
        if (function == ScaleWindowExt) {
            if (!SetWindowExt(canvas, {dc.windowExt.x * xNum / xDenom, dc.windowExt.y * yNum / yDenom}))
                canvas.complete = false;
        } else {
            Point ext = dc.viewportExtSet || !canvas.firstWindowExtSet ? dc.viewportExt : canvas.firstWindowExt;
            if (!SetViewportExt(canvas, {ext.x * xNum / xDenom, ext.y * yNum / yDenom})) canvas.complete = false;
        }
        break;
    }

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
    case PatBlt: Blit(canvas, r.U32(6), r.Param(5), r.Param(4), r.Param(3), r.Param(2)); break;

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
    case CreatePenIndirect: {
        GdiObject object;
        object.kind = ObjectKind::Pen;
        object.pen.style = r.U16(6);
        object.pen.width = static_cast<std::int16_t>(r.U16(8));
        if (object.pen.width < 0) object.pen.width = -object.pen.width;
        object.pen.color = r.U32(12);
        if (!AddObject(canvas, object)) canvas.complete = false;
        break;
    }
    case CreateBrushIndirect: {
        GdiObject object;
        object.kind = ObjectKind::Brush;
        object.brush.style = r.U16(6);
        object.brush.color = r.U32(8);
        if (!AddObject(canvas, object)) canvas.complete = false;
        break;
    }
    case CreateFontIndirect: CreateFont(canvas, r); break;
    case CreatePalette:
    case CreateRegion: AddOther(canvas, ObjectKind::Other, 0); break;
    case CreatePatternBrush:
    case DibCreatePatternBrush: AddOther(canvas, ObjectKind::Brush, 3); break;

    case StretchDib: Bitmap(canvas, r, 28, r.U32(6), r.U16(10), r.Param(10), r.Param(9), r.Param(8), r.Param(7)); break;
    case DibStretchBlt:
        if (r.size / 2 == (function >> 8) + 3) { // no bitmap: a fill
            Blit(canvas, r.U32(6), r.Param(9), r.Param(8), r.Param(7), r.Param(6));
        } else {
            Bitmap(canvas, r, 26, r.U32(6), 0, r.Param(9), r.Param(8), r.Param(7), r.Param(6));
        }
        break;
    case DibBitBlt:
        if (r.size / 2 == (function >> 8) + 3) {
            Blit(canvas, r.U32(6), r.Param(8), r.Param(7), r.Param(6), r.Param(5));
        } else {
            Bitmap(canvas, r, 22, r.U32(6), 0, r.Param(7), r.Param(6), r.Param(5), r.Param(4));
        }
        break;
    case SetDibToDev: Bitmap(canvas, r, 24, SrcCopy, r.U16(6), r.Param(8), r.Param(7), r.Param(6), r.Param(5)); break;

    default: canvas.complete = false; break; // clipping, regions, flood fills, old bitmaps
    }
}

} // namespace

bool PlayWmf(Canvas& canvas, const unsigned char* data, std::size_t size, WmfSize& picture) {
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
            picture.width = (right > left ? right - left : left - right) * 96 / inch;
            picture.height = (bottom > top ? bottom - top : top - bottom) * 96 / inch;
            canvas.cssPerDevice = 96 / inch;
        }
        at = 22;
    }
    if (size < at + 18) return false;
    unsigned type = whole.U16(at), headerWords = whole.U16(at + 2);
    if ((type != 1 && type != 2) || headerWords != 9) return false;
    canvas.objectLimit = whole.U16(at + 10);
    at += 18;

    for (std::size_t records = 0; at < size; ++records) {
        if (records == RecordLimit || Full(canvas)) {
            canvas.complete = false;
            break;
        }
        if (size - at < 6) {
            canvas.complete = false;
            break;
        }
        std::uint64_t bytes = static_cast<std::uint64_t>(whole.U32(at)) * 2;
        unsigned function = whole.U16(at + 4);
        if (bytes < 6 || bytes > size - at) {
            canvas.complete = false; // a record that says it is longer than the file
            break;
        }
        if (function == Eof) return true;
        BodyMark before = MarkBody(canvas);
        Play(canvas, Record{{data + at, static_cast<std::size_t>(bytes)}}, function);
        if (Full(canvas)) {
            ResetBody(canvas, before); // the element that went over the limit goes
            canvas.complete = false;
            break;
        }
        at += static_cast<std::size_t>(bytes);
    }
    canvas.complete = false; // no end-of-file record
    return true;
}

} // namespace qrvl::metafile

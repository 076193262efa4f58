#include "metafile/emf.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "metafile/bytes.h"
#include "metafile/dib.h"
#include "metafile/float_format.h"
#include "metafile/raster_ops.h"
#include "metafile/records.h"
#include "metafile/xml_out.h"

namespace qrvl::metafile {

namespace {

// One record: its bytes, with reads that give 0 outside it.
struct Record : Bytes {
    double S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    double F32(std::size_t at) const {
        float value = FloatFromBits(U32(at));
        return std::isfinite(value) ? value : 0.0;
    }
    Point At(std::size_t at) const { return {S32(at), S32(at + 4)}; }
};

enum : std::uint32_t {
    Header = 1,
    PolyBezier = 2,
    Polygon = 3,
    Polyline = 4,
    PolyBezierTo = 5,
    PolylineTo = 6,
    PolyPolyline = 7,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    SetBrushOrgEx = 13,
    Eof = 14,
    SetPixelV = 15,
    SetMapperFlags = 16,
    SetMapModeRecord = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetRop2 = 20,
    SetStretchBltMode = 21,
    SetTextAlign = 22,
    SetColorAdjustment = 23,
    SetTextColor = 24,
    SetBkColor = 25,
    SetMetaRgn = 28,
    IntersectClipRect = 30,
    ScaleViewportExtEx = 31,
    ScaleWindowExtEx = 32,
    SaveDcRecord = 33,
    RestoreDcRecord = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObjectRecord = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObjectRecord = 40,
    Ellipse = 42,
    Rectangle = 43,
    RoundRect = 44,
    Arc = 45,
    Chord = 46,
    Pie = 47,
    SelectPalette = 48,
    CreatePalette = 49,
    SetPaletteEntries = 50,
    ResizePalette = 51,
    RealizePalette = 52,
    LineToRecord = 54,
    SetArcDirection = 57,
    SetMiterLimit = 58,
    BeginPathRecord = 59,
    EndPathRecord = 60,
    CloseFigureRecord = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    FlattenPath = 65,
    AbortPathRecord = 68,
    Comment = 70,
    ExtSelectClipRgn = 75,
    BitBlt = 76,
    StretchBlt = 77,
    SetDiBitsToDevice = 80,
    StretchDiBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutA = 83,
    ExtTextOutW = 84,
    PolyBezier16 = 85,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyBezierTo16 = 88,
    PolylineTo16 = 89,
    PolyPolyline16 = 90,
    PolyPolygon16 = 91,
    CreateMonoBrush = 93,
    CreateDibPatternBrushPt = 94,
    ExtCreatePen = 95,
    SetIcmMode = 98,
    CreateColorSpace = 99,
    SetColorSpace = 100,
    DeleteColorSpace = 101,
    AlphaBlend = 114,
    SetLayout = 115,
    TransparentBlt = 116,
};

// Points of 32 bits (wide) or 16 bits each coordinate.
bool ReadPoints(const Record& r, std::size_t at, std::uint64_t count, bool wide, std::vector<Point>& points) {
    std::size_t each = wide ? 8 : 4;
    if (at > r.size || count > (r.size - at) / each) return false;
    points.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::size_t p = at + i * each;
        if (wide) {
            points[i] = r.At(p);
        } else {
            points[i] = {static_cast<double>(static_cast<std::int16_t>(r.U16(p))),
                         static_cast<double>(static_cast<std::int16_t>(r.U16(p + 2)))};
        }
    }
    return true;
}

// The records of one list of points: PolyBezier to PolylineTo with points
// of 32 bits, PolyBezier16 to PolylineTo16 with points of 16.
bool IsPointList(std::uint32_t type) {
    return (type >= PolyBezier && type <= PolylineTo) || (type >= PolyBezier16 && type <= PolylineTo16);
}

void Poly(Canvas& canvas, const Record& r, std::uint32_t type) {
    bool wide = type < PolyBezier16;
    std::uint32_t kind = wide ? type : type - PolyBezier16 + PolyBezier;
    std::vector<Point> points;
    if (!ReadPoints(r, 28, r.U32(24), wide, points)) {
        canvas.complete = false;
        return;
    }
    switch (kind) {
    case PolyBezier: DrawBeziers(canvas, points, false); break;
    case Polygon: DrawPolygon(canvas, points); break;
    case Polyline: DrawPolyline(canvas, points); break;
    case PolyBezierTo: DrawBeziers(canvas, points, true); break;
    case PolylineTo: DrawPolylineTo(canvas, points); break;
    default: break;
    }
}

void PolyPoly(Canvas& canvas, const Record& r, bool wide, bool closed) {
    std::uint64_t polygons = r.U32(24), total = r.U32(28);
    if (r.size < 32 || polygons > (r.size - 32) / 4) {
        canvas.complete = false;
        return;
    }
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(polygons));
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) sum += counts[i] = r.U32(32 + 4 * i);
    std::vector<Point> points;
    if (sum != total || !ReadPoints(r, 32 + 4 * counts.size(), total, wide, points)) {
        canvas.complete = false;
        return;
    }
    DrawPolyPolygon(canvas, points, counts, closed);
}

// A bitmap given by offsets and sizes of its header and bits in the record.
void Bitmap(Canvas& canvas, const Record& r, std::size_t fields, std::uint32_t usage, std::uint32_t rop, double x,
            double y, double width, double height) {
    if (!BitmapShows(canvas, rop)) return;
    std::uint64_t offInfo = r.U32(fields), infoSize = r.U32(fields + 4);
    std::uint64_t offBits = r.U32(fields + 8), bitsSize = r.U32(fields + 12);
    DibInfo dib;
    if (usage != 0 || offInfo + infoSize > r.size || offBits + bitsSize > r.size ||
        !ReadDibInfo(r.p + offInfo, static_cast<std::size_t>(infoSize), static_cast<std::size_t>(bitsSize), dib)) {
        canvas.complete = false;
        return;
    }
    DrawBitmap(canvas, x, y, width, height, r.p + offInfo, r.p + offBits, dib);
}

void Text(Canvas& canvas, const Record& r, bool wide) {
    Point reference = r.At(36);
    std::uint64_t count = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
    std::uint32_t options = r.U32(52);
    if (options & 0x0002) { // opaque: the rectangle is filled first
        FillRectangle(canvas, r.S32(56), r.S32(60), r.S32(64), r.S32(68), false, canvas.dc.backgroundColor);
    }
    std::uint64_t bytes = count * (wide ? 2 : 1);
    if (count == 0) return;
    if ((options & 0x0010) || offString + bytes > r.size) { // glyph indexes: no characters to show
        canvas.complete = false;
        return;
    }
    const unsigned char* text = r.p + offString;
    std::string escaped;
    bool single = true; // one UTF-16 unit per character: the advances line up
    if (wide) {
        AppendEscapedUtf16(escaped, text, static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            unsigned unit = static_cast<unsigned>(text[2 * i] | (text[2 * i + 1] << 8));
            if (unit >= 0xD800 && unit < 0xE000) single = false;
        }
    } else if (!AppendEscapedAnsi(escaped, text, static_cast<std::size_t>(count), canvas.dc.font.charset)) {
        canvas.complete = false;
    }
    std::vector<double> advances;
    std::uint64_t step = (options & 0x2000) ? 8 : 4; // with vertical advances too
    if (single && offDx != 0 && offDx <= r.size && count <= (r.size - offDx) / step) {
        advances.resize(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < advances.size(); ++i)
            advances[i] = r.S32(static_cast<std::size_t>(offDx + i * step));
    }
    DrawText(canvas, reference, escaped, advances);
}

// The fewest bytes a record needs for the fields read from it.
std::size_t MinimumSize(std::uint32_t type) {
    if (IsPointList(type)) return 28;
    switch (type) {
    case SetWindowExtEx:
    case SetWindowOrgEx:
    case SetViewportExtEx:
    case SetViewportOrgEx:
    case 27: // MoveToEx
    case LineToRecord: return 16;
    case SetPixelV: return 20;
    case SetMapModeRecord:
    case SetPolyFillMode:
    case SetTextAlign:
    case SetTextColor:
    case SetBkColor:
    case RestoreDcRecord:
    case SelectObjectRecord:
    case DeleteObjectRecord:
    case SetArcDirection:
    case CreatePalette: return 12;
    case ScaleViewportExtEx:
    case ScaleWindowExtEx:
    case Ellipse:
    case Rectangle:
    case CreateBrushIndirect: return 24;
    case SetWorldTransform:
    case RoundRect:
    case CreateMonoBrush:
    case CreateDibPatternBrushPt: return 32;
    case ModifyWorldTransform: return 36;
    case Arc:
    case Chord:
    case Pie: return 40;
    case CreatePen: return 28;
    case ExtCreatePen: return 52;
    case ExtCreateFontIndirectW: return 40;
    case PolyPolyline:
    case PolyPolygon:
    case PolyPolyline16:
    case PolyPolygon16: return 32;
    case ExtTextOutA:
    case ExtTextOutW: return 76;
    case ExtSelectClipRgn: return 16;
    case IntersectClipRect: return 24;
    case BitBlt: return 100;
    case StretchBlt:
    case AlphaBlend:
    case TransparentBlt: return 108;
    case StretchDiBits: return 80;
    case SetDiBitsToDevice: return 76;
    default: return 8;
    }
}

void Play(Canvas& canvas, const Record& r, std::uint32_t type) {
    DeviceContext& dc = canvas.dc;
    if (r.size < MinimumSize(type)) {
        canvas.complete = false; // too short for its fields
        return;
    }
    if (IsPointList(type)) {
        Poly(canvas, r, type);
        return;
    }
    switch (type) {
    // State without anything to draw.
    case SetBrushOrgEx:
    case SetMapperFlags:
    case SetBkMode:
    case SetRop2:
    case SetStretchBltMode:
    case SetColorAdjustment:
    case SetMetaRgn:
    case SelectPalette:
    case SetPaletteEntries:
    case ResizePalette:
    case RealizePalette:
    case SetMiterLimit:
    case FlattenPath:
    case Comment:
    case SetIcmMode:
    case CreateColorSpace:
    case SetColorSpace:
    case DeleteColorSpace:
    case SetLayout:
    case Header: break;

    case SetBkColor: dc.backgroundColor = r.U32(8); break;
    case SetTextColor: dc.textColor = r.U32(8); break;
    case SetTextAlign: dc.textAlign = r.U32(8); break;
    case SetPolyFillMode: dc.polyFillMode = r.U32(8) == 2 ? 2 : 1; break;
    case SetArcDirection: dc.clockwise = r.U32(8) == 2; break;
    case SetMapModeRecord: SetMapMode(canvas, r.U32(8)); break;
    case SetWindowExtEx: SetWindowExt(canvas, r.At(8)); break;
    case SetWindowOrgEx: SetWindowOrg(canvas, r.At(8)); break;
    case SetViewportExtEx: SetViewportExt(canvas, r.At(8)); break;
    case SetViewportOrgEx: SetViewportOrg(canvas, r.At(8)); break;
    case ScaleViewportExtEx: ScaleViewportExt(canvas, r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case ScaleWindowExtEx: ScaleWindowExt(canvas, r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case SetWorldTransform: dc.world = {r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)}; break;
    case ModifyWorldTransform: {
        Matrix x{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
        switch (r.U32(32)) {
        case 1: dc.world = Matrix{}; break;
        case 2: dc.world = Multiply(dc.world, x); break; // the new transform first
        case 3: dc.world = Multiply(x, dc.world); break; // the new transform last
        case 4: dc.world = x; break;
        default: canvas.complete = false; break;
        }
        break;
    }

    case PolyPolyline: PolyPoly(canvas, r, true, false); break;
    case PolyPolygon: PolyPoly(canvas, r, true, true); break;
    case PolyPolyline16: PolyPoly(canvas, r, false, false); break;
    case PolyPolygon16: PolyPoly(canvas, r, false, true); break;
    case 27: MoveTo(canvas, r.At(8)); break; // MoveToEx
    case LineToRecord: LineTo(canvas, r.At(8)); break;
    case Rectangle: DrawRectangle(canvas, r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case Ellipse: DrawEllipse(canvas, r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case RoundRect: DrawRoundRect(canvas, r.S32(8), r.S32(12), r.S32(16), r.S32(20), r.S32(24), r.S32(28)); break;
    case Arc:
    case Chord:
    case Pie: {
        ArcKind kind = type == Arc ? ArcKind::Arc : type == Pie ? ArcKind::Pie : ArcKind::Chord;
        DrawArc(canvas, kind, r.S32(8), r.S32(12), r.S32(16), r.S32(20), r.At(24), r.At(32));
        break;
    }
    case SetPixelV: {
        Point p = r.At(8);
        FillRectangle(canvas, p.x, p.y, p.x + 1, p.y + 1, false, r.U32(16));
        break;
    }

    case BeginPathRecord: BeginPath(canvas); break;
    case EndPathRecord: EndPath(canvas); break;
    case CloseFigureRecord: CloseFigure(canvas); break;
    case AbortPathRecord: AbortPath(canvas); break;
    case FillPath: DrawPath(canvas, true, false); break;
    case StrokeAndFillPath: DrawPath(canvas, true, true); break;
    case StrokePath: DrawPath(canvas, false, true); break;

    case ExtTextOutA:
    case ExtTextOutW: Text(canvas, r, type == ExtTextOutW); break;

    case SaveDcRecord: SaveDc(canvas); break;
    case RestoreDcRecord: RestoreDc(canvas, static_cast<std::int32_t>(r.U32(8))); break;
    case SelectObjectRecord: {
        std::uint32_t index = r.U32(8);
        if (index & 0x80000000u) {
            SelectStockObject(canvas, index & 0x7FFFFFFFu);
        } else {
            SelectObject(canvas, index);
        }
        break;
    }
    case DeleteObjectRecord: DeleteObject(canvas, r.U32(8)); break;
    case CreatePen: PutObject(canvas, r.U32(8), PenObject({r.U32(12), std::fabs(r.S32(16)), r.U32(24)})); break;
    case ExtCreatePen: {
        Pen pen{r.U32(28), static_cast<double>(r.U32(32)), r.U32(40)};
        if (r.U32(36) == 1) pen.style = 5; // a pen of the null brush draws nothing
        PutObject(canvas, r.U32(8), PenObject(pen));
        break;
    }
    case CreateBrushIndirect: PutObject(canvas, r.U32(8), BrushObject({r.U32(12), r.U32(16)})); break;
    case CreateMonoBrush:
    case CreateDibPatternBrushPt: PutObject(canvas, r.U32(8), BrushObject({3, 0})); break;
    case CreatePalette: PutObject(canvas, r.U32(8), OtherObject()); break;
    case ExtCreateFontIndirectW: PutObject(canvas, r.U32(8), FontObject(ReadLogFont(r, 12, true))); break;

    case IntersectClipRect: IntersectClip(canvas, r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case ExtSelectClipRgn: {
        // No region with RGN_COPY: no clipping. A region of one rectangle
        // (device units), copied or intersected, is a clip rectangle.
        std::uint32_t bytes = r.U32(8), mode = r.U32(12);
        if (bytes == 0 && mode == 5) {
            ResetClip(canvas);
        } else if ((mode == 1 || mode == 5) && bytes >= 48 && r.size >= 16 + 48 && r.U32(16 + 8) == 1) {
            IntersectDeviceClip(canvas, r.S32(16 + 32), r.S32(16 + 36), r.S32(16 + 40), r.S32(16 + 44), mode == 5);
        } else {
            canvas.complete = false;
        }
        break;
    }

    case BitBlt:
    case StretchBlt:
    case AlphaBlend:
    case TransparentBlt: {
        double x = r.S32(24), y = r.S32(28), width = r.S32(32), height = r.S32(36);
        if (r.U32(88) == 0) { // no source bitmap: a fill
            if (type == BitBlt) {
                FillBlit(canvas, r.U32(40), x, y, width, height);
            } else {
                canvas.complete = false;
            }
            break;
        }
        // Blending and a transparent colour are not drawn: the bitmap is copied.
        Bitmap(canvas, r, 84, r.U32(80), type == BitBlt || type == StretchBlt ? r.U32(40) : SrcCopy, x, y, width,
               height);
        break;
    }
    case StretchDiBits: Bitmap(canvas, r, 48, r.U32(64), r.U32(68), r.S32(24), r.S32(28), r.S32(72), r.S32(76)); break;
    case SetDiBitsToDevice:
        Bitmap(canvas, r, 48, r.U32(64), SrcCopy, r.S32(24), r.S32(28), r.S32(40), r.S32(44));
        break;

    default: canvas.complete = false; break; // clipping, regions, flood fills and the rest
    }
}

// A record's type, then its size in bytes.
constexpr RecordHead Records{8, 4, 1, 0, true, Eof};

void PlayOne(Canvas& canvas, const Bytes& record, std::uint32_t type) { Play(canvas, Record{record}, type); }

} // namespace

bool PlayEmf(Canvas& canvas, const unsigned char* data, std::size_t size) {
    Record header{{data, size}};
    canvas.flavor = Flavor::Emf;
    if (size < 88 || header.U32(0) != Header || header.U32(40) != 0x464D4520u) return false;
    std::uint64_t headerSize = header.U32(4);
    if (headerSize < 88 || headerSize > size) return false;
    canvas.objectLimit = header.U16(56);

    // The reference device: pixels per millimetre.
    double deviceX = header.S32(72), deviceY = header.S32(76), mmX = header.S32(80), mmY = header.S32(84);
    if (deviceX > 0 && deviceY > 0 && mmX > 0 && mmY > 0) {
        canvas.pixelsPerMmX = deviceX / mmX;
        canvas.pixelsPerMmY = deviceY / mmY;
    }
    // The frame, in hundredths of a millimetre, shown in device units.
    double left = header.S32(24), top = header.S32(28), right = header.S32(32), bottom = header.S32(36);
    if (right > left && bottom > top) {
        canvas.frame[0] = left / 100 * canvas.pixelsPerMmX;
        canvas.frame[1] = top / 100 * canvas.pixelsPerMmY;
        canvas.frame[2] = right / 100 * canvas.pixelsPerMmX;
        canvas.frame[3] = bottom / 100 * canvas.pixelsPerMmY;
        canvas.haveFrame = true;
        canvas.cssWidth = (right - left) / 100 * 96 / 25.4;
        canvas.cssHeight = (bottom - top) / 100 * 96 / 25.4;
        canvas.cssPerDevice = canvas.cssWidth / (canvas.frame[2] - canvas.frame[0]);
    } else if (double bl = header.S32(8), bt = header.S32(12), br = header.S32(16), bb = header.S32(20);
               br >= bl && bb >= bt) {
        // The bounds, inclusive, in device units.
        canvas.frame[0] = bl;
        canvas.frame[1] = bt;
        canvas.frame[2] = br + 1;
        canvas.frame[3] = bb + 1;
        canvas.haveFrame = true;
    }

    PlayRecords(canvas, header, static_cast<std::size_t>(headerSize), Records, PlayOne);
    return true;
}

} // namespace qrvl::metafile

// The drawing surface both metafile players draw on: the device context
// (mapping, pen, brush, font, colours), the object table, the path bracket,
// and the SVG elements drawn so far. Coordinates given to the drawing calls
// are logical; the canvas maps them to device units, the SVG's user units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "metafile/dib.h"

namespace qrvl::metafile {

struct Point {
    double x = 0, y = 0;
};

// x' = a x + c y + e, y' = b x + d y + f.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

struct Pen {
    std::uint32_t style = 0; // low four bits: 0 solid ... 5 none; end caps 0x0F00, joins 0xF000
    double width = 0;        // logical units; 0 is one pixel whatever the mapping
    std::uint32_t color = 0;
};

struct Brush {
    std::uint32_t style = 0; // 0 solid, 1 none, 2 hatched, other: a pattern
    std::uint32_t color = 0xFFFFFF;
};

struct Font {
    double height = 0;     // logical; negative: the em height, positive: the cell height
    double escapement = 0; // tenths of a degree, counterclockwise
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 0;
    int family = 0;   // the pitch-and-family byte
    std::string face; // UTF-8, unescaped
};

enum class ObjectKind : unsigned char { Free, Pen, Brush, Font, Other };

struct GdiObject {
    ObjectKind kind = ObjectKind::Free;
    Pen pen;
    Brush brush;
    Font font;
};

enum class MapMode : int { Text = 1, LoMetric, HiMetric, LoEnglish, HiEnglish, Twips, Isotropic, Anisotropic };

struct DeviceContext {
    int mapMode = 1;
    Point windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
    bool viewportOrgSet = false, viewportExtSet = false;
    Matrix world;
    Pen pen;
    Brush brush;
    Font font;
    std::uint32_t textColor = 0, backgroundColor = 0xFFFFFF;
    std::uint32_t textAlign = 0;
    int polyFillMode = 1; // 1 alternate (even-odd), 2 winding (non-zero)
    bool clockwise = false;
    Point position; // the current position, logical
    bool clipped = false;
    double clip[4] = {0, 0, 0, 0}; // device units: left, top, right, bottom
};

enum class Flavor : unsigned char { Wmf, Emf };

struct Canvas {
    Flavor flavor = Flavor::Wmf;
    DeviceContext dc;
    std::vector<DeviceContext> saved;
    std::vector<GdiObject> objects;
    std::size_t objectLimit = 0; // the table's size from the header
    std::size_t firstFree = 0;   // no free slot below this one

    std::string body;      // the SVG elements
    std::size_t limit = 0; // the body's largest size
    bool full = false;     // a record was left out for the limit
    bool drawn = false;
    bool complete = true;

    // The picture's frame in device units: from the header (EMF) or, for a
    // WMF, the placeable header's box or the window, mapped when the first
    // element is drawn.
    bool haveFrame = false;
    double frame[4] = {0, 0, 0, 0};
    bool haveLogicalFrame = false;
    double logicalFrame[4] = {0, 0, 0, 0};
    bool haveBounds = false;
    double bounds[4] = {0, 0, 0, 0}; // of everything drawn, device units

    // A WMF leaves the viewport to whoever plays it: its first window is
    // what the picture's frame shows.
    bool firstWindowOrgSet = false, firstWindowExtSet = false;
    Point firstWindowOrg, firstWindowExt;
    // Device pixels per millimetre (the EMF's reference device).
    double pixelsPerMmX = 96 / 25.4, pixelsPerMmY = 96 / 25.4;
    // The picture's size in CSS pixels and CSS pixels per device unit, when
    // the header gives the size.
    double cssWidth = 0, cssHeight = 0;
    double cssPerDevice = 0;

    // The clipping group open in the body, if any.
    bool groupOpen = false;
    double groupClip[4] = {0, 0, 0, 0};
    unsigned clipCount = 0;

    // The path bracket (EMF): figures collected instead of drawn.
    bool inPath = false;
    bool figureOpen = false;
    std::string path;
};

// The mapping of logical coordinates to device units now.
Matrix CurrentMatrix(const Canvas& canvas);
Matrix Multiply(const Matrix& after, const Matrix& first);

// Drawing, in logical coordinates, with the current pen and brush.
void DrawPolygon(Canvas& canvas, const std::vector<Point>& points);
void DrawPolyline(Canvas& canvas, const std::vector<Point>& points);
// The polygons' points one after another; counts says how many each has.
void DrawPolyPolygon(Canvas& canvas, const std::vector<Point>& points, const std::vector<std::uint32_t>& counts,
                     bool closed);
// Cubic Bézier curves: a start point then three points per curve; with
// fromCurrent the start is the current position and all points are curves.
void DrawBeziers(Canvas& canvas, const std::vector<Point>& points, bool fromCurrent);
void DrawPolylineTo(Canvas& canvas, const std::vector<Point>& points);
void MoveTo(Canvas& canvas, Point point);
void LineTo(Canvas& canvas, Point point);
void DrawRectangle(Canvas& canvas, double left, double top, double right, double bottom);
void DrawRoundRect(Canvas& canvas, double left, double top, double right, double bottom, double width, double height);
void DrawEllipse(Canvas& canvas, double left, double top, double right, double bottom);
enum class ArcKind : unsigned char { Arc, Chord, Pie };
void DrawArc(Canvas& canvas, ArcKind kind, double left, double top, double right, double bottom, Point start,
             Point end);
// A rectangle filled with one colour, or with the brush (brush == true).
void FillRectangle(Canvas& canvas, double left, double top, double right, double bottom, bool brush,
                   std::uint32_t color);

// Text at a reference point (the current position with TA_UPDATECP).
// escaped: the characters, already escaped; advances: one logical advance
// per character when known (else empty).
void DrawText(Canvas& canvas, Point reference, const std::string& escaped, const std::vector<double>& advances);

// A bitmap stretched over a logical rectangle.
void DrawBitmap(Canvas& canvas, double x, double y, double width, double height, const unsigned char* info,
                const unsigned char* bits, const DibInfo& dib);

// The path bracket.
void BeginPath(Canvas& canvas);
void EndPath(Canvas& canvas);
void CloseFigure(Canvas& canvas);
void AbortPath(Canvas& canvas);
void DrawPath(Canvas& canvas, bool fill, bool stroke);

// The mapping mode, 1 (text) to 8 (anisotropic). Like the extents below,
// a value that cannot be one changes nothing and leaves the canvas
// incomplete.
void SetMapMode(Canvas& canvas, std::uint32_t mode);

// The window and viewport. An extent may not be zero or endless.
void SetWindowOrg(Canvas& canvas, Point org);
void SetWindowExt(Canvas& canvas, Point ext);
void SetViewportOrg(Canvas& canvas, Point org);
void SetViewportExt(Canvas& canvas, Point ext);
// The extents scaled by xNum / xDenom and yNum / yDenom (neither
// denominator zero).
void ScaleWindowExt(Canvas& canvas, double xNum, double xDenom, double yNum, double yDenom);
void ScaleViewportExt(Canvas& canvas, double xNum, double xDenom, double yNum, double yDenom);

// Entries of the object table: a pen, a brush, a font, or an object that
// selects nothing (a palette, a region).
GdiObject PenObject(const Pen& pen);
GdiObject BrushObject(const Brush& brush);
GdiObject FontObject(Font font);
GdiObject OtherObject();

// The object table. AddObject takes the lowest free slot (WMF); PutObject a
// given one (EMF). A slot out of the table leaves the canvas incomplete.
void AddObject(Canvas& canvas, const GdiObject& object);
void PutObject(Canvas& canvas, std::size_t index, const GdiObject& object);
void SelectObject(Canvas& canvas, std::size_t index);
void DeleteObject(Canvas& canvas, std::size_t index);
// The stock objects of an EMF (index without its high bit).
void SelectStockObject(Canvas& canvas, std::uint32_t stock);

void SaveDc(Canvas& canvas);
// relative < 0: that many levels back; > 0: the state saved as that number.
void RestoreDc(Canvas& canvas, std::int64_t which);

// Clipping to a rectangle: logical (intersected with the clip so far) or
// in device units; ResetClip draws everything again.
void IntersectClip(Canvas& canvas, double left, double top, double right, double bottom);
void IntersectDeviceClip(Canvas& canvas, double left, double top, double right, double bottom, bool replace);
void ResetClip(Canvas& canvas);
// Closes the clipping group left open at the end.
void CloseBody(Canvas& canvas);

// Where the body stands, to take back a record that went over the limit.
struct BodyMark {
    std::size_t size;
    bool groupOpen;
    double groupClip[4];
    unsigned clipCount;
};
BodyMark MarkBody(const Canvas& canvas);
void ResetBody(Canvas& canvas, const BodyMark& mark);

// The body has reached its limit: later records are not drawn.
inline bool Full(const Canvas& canvas) { return canvas.body.size() > canvas.limit; }

} // namespace qrvl::metafile

#include "metafile/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "metafile/xml_out.h"

namespace qrvl::metafile {

namespace {

constexpr std::size_t SavedDcLimit = 256;
constexpr double Pi = std::numbers::pi;

// Millimetres per logical unit of the fixed mapping modes.
double MillimetresPerUnit(int mode) {
    switch (mode) {
    case static_cast<int>(MapMode::LoMetric): return 0.1;
    case static_cast<int>(MapMode::HiMetric): return 0.01;
    case static_cast<int>(MapMode::LoEnglish): return 0.254;
    case static_cast<int>(MapMode::HiEnglish): return 0.0254;
    case static_cast<int>(MapMode::Twips): return 25.4 / 1440;
    default: return 0;
    }
}

Point Apply(const Matrix& m, Point p) { return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }

// How long a logical unit is in device units (the mean of both axes).
double LinearScale(const Matrix& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

void Grow(double (&box)[4], bool& have, Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (!have) {
        box[0] = box[2] = p.x;
        box[1] = box[3] = p.y;
        have = true;
        return;
    }
    box[0] = std::min(box[0], p.x);
    box[1] = std::min(box[1], p.y);
    box[2] = std::max(box[2], p.x);
    box[3] = std::max(box[3], p.y);
}

// Path data in device units, built from logical points.
struct Shape {
    Matrix m;
    std::string d;
    bool empty = true;
};

void AppendPoint(Canvas& canvas, Shape& shape, Point logical) {
    Point p = Apply(shape.m, logical);
    Grow(canvas.bounds, canvas.haveBounds, p);
    AppendNumber(shape.d, p.x);
    shape.d += ' ';
    AppendNumber(shape.d, p.y);
}

void Move(Canvas& canvas, Shape& shape, Point p) {
    shape.d += shape.d.empty() ? "M" : " M";
    AppendPoint(canvas, shape, p);
    shape.empty = false;
}
void Line(Canvas& canvas, Shape& shape, Point p) {
    shape.d += " L";
    AppendPoint(canvas, shape, p);
}
void Curve(Canvas& canvas, Shape& shape, Point p1, Point p2, Point p3) {
    shape.d += " C";
    AppendPoint(canvas, shape, p1);
    shape.d += ' ';
    AppendPoint(canvas, shape, p2);
    shape.d += ' ';
    AppendPoint(canvas, shape, p3);
}
void Close(Shape& shape) { shape.d += " Z"; }

// An elliptical arc from angle `from` turning by `sweep` radians, as cubic
// curves of at most a quarter turn each; starts with a move or a line.
void Arc(Canvas& canvas, Shape& shape, double cx, double cy, double rx, double ry, double from, double sweep,
         bool move) {
    Point start{cx + rx * std::cos(from), cy + ry * std::sin(from)};
    if (move) {
        Move(canvas, shape, start);
    } else {
        Line(canvas, shape, start);
    }
    int pieces = static_cast<int>(std::ceil(std::fabs(sweep) / (Pi / 2) - 1e-9));
    pieces = std::clamp(pieces, 1, 4);
    double step = sweep / pieces;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = from;
    for (int i = 0; i < pieces; ++i) {
        double b = a + step;
        double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        Curve(canvas, shape, {cx + rx * (ca - k * sa), cy + ry * (sa + k * ca)},
              {cx + rx * (cb + k * sb), cy + ry * (sb - k * cb)}, {cx + rx * cb, cy + ry * sb});
        a = b;
    }
}

void Normalize(double& left, double& top, double& right, double& bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// Puts what follows in a group clipped as the device context says.
void SyncClip(Canvas& canvas) {
    const DeviceContext& dc = canvas.dc;
    if (canvas.groupOpen && (!dc.clipped || !std::equal(dc.clip, dc.clip + 4, canvas.groupClip))) {
        canvas.body += "</g>\n";
        canvas.groupOpen = false;
    }
    if (!dc.clipped || canvas.groupOpen) return;
    std::string& out = canvas.body;
    const std::string number = std::to_string(++canvas.clipCount);
    out += "<clipPath id=\"c";
    out += number;
    out += "\"><rect x=\"";
    AppendNumber(out, dc.clip[0]);
    out += "\" y=\"";
    AppendNumber(out, dc.clip[1]);
    out += "\" width=\"";
    AppendNumber(out, std::max(0.0, dc.clip[2] - dc.clip[0]));
    out += "\" height=\"";
    AppendNumber(out, std::max(0.0, dc.clip[3] - dc.clip[1]));
    out += "\"/></clipPath>\n<g clip-path=\"url(#c";
    out += number;
    out += ")\">\n";
    canvas.groupOpen = true;
    std::copy(dc.clip, dc.clip + 4, canvas.groupClip);
}

// Marks the first drawing: a WMF's frame is mapped now, with the mapping
// its drawing uses. Then the element is put in its clipping group.
void NoteDrawing(Canvas& canvas) {
    canvas.drawn = true;
    SyncClip(canvas);
    if (canvas.haveFrame) return;
    const DeviceContext& dc = canvas.dc;
    if (!canvas.haveLogicalFrame && canvas.flavor == Flavor::Wmf &&
        (canvas.firstWindowExtSet || canvas.firstWindowOrgSet)) {
        canvas.logicalFrame[0] = dc.windowOrg.x;
        canvas.logicalFrame[1] = dc.windowOrg.y;
        canvas.logicalFrame[2] = dc.windowOrg.x + dc.windowExt.x;
        canvas.logicalFrame[3] = dc.windowOrg.y + dc.windowExt.y;
        canvas.haveLogicalFrame = canvas.firstWindowExtSet;
    }
    if (!canvas.haveLogicalFrame) return;
    Matrix m = CurrentMatrix(canvas);
    Point a = Apply(m, {canvas.logicalFrame[0], canvas.logicalFrame[1]});
    Point b = Apply(m, {canvas.logicalFrame[2], canvas.logicalFrame[3]});
    canvas.frame[0] = std::min(a.x, b.x);
    canvas.frame[1] = std::min(a.y, b.y);
    canvas.frame[2] = std::max(a.x, b.x);
    canvas.frame[3] = std::max(a.y, b.y);
    canvas.haveFrame = canvas.frame[2] > canvas.frame[0] && canvas.frame[3] > canvas.frame[1];
}

// The viewport's extent now: a WMF that has set none has its first window's.
Point ViewportExt(const Canvas& canvas) {
    const DeviceContext& dc = canvas.dc;
    if (canvas.flavor == Flavor::Wmf && !dc.viewportExtSet && canvas.firstWindowExtSet) return canvas.firstWindowExt;
    return dc.viewportExt;
}

// An extent may be neither zero nor endless; one that is leaves the canvas
// incomplete.
bool UsableExtent(Canvas& canvas, Point ext) {
    if (ext.x != 0 && ext.y != 0 && std::isfinite(ext.x) && std::isfinite(ext.y)) return true;
    canvas.complete = false;
    return false;
}

// An extent scaled; a zero denominator gives one that is not usable.
Point Scaled(Point ext, double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0) return {0, 0};
    return {ext.x * xNum / xDenom, ext.y * yNum / yDenom};
}

bool PenVisible(const Pen& pen) { return (pen.style & 0x0F) != 5; }

void AppendStroke(Canvas& canvas, std::string& out, const Matrix& m) {
    const Pen& pen = canvas.dc.pen;
    if (!PenVisible(pen)) {
        out += " stroke=\"none\"";
        return;
    }
    out += " stroke=\"";
    AppendColor(out, pen.color);
    out += '"';
    double width = pen.width * LinearScale(m);
    // A pen of no width, or thinner than a pixel, is drawn one pixel wide.
    bool hairline = pen.width <= 0 || (canvas.cssPerDevice > 0 && width * canvas.cssPerDevice < 1) ||
                    (canvas.cssPerDevice <= 0 && pen.width <= 1);
    if (hairline) {
        out += " stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"";
        width = 1;
    } else {
        out += " stroke-width=\"";
        AppendNumber(out, width);
        out += '"';
        switch (pen.style & 0x0F00) {
        case 0x0100: out += " stroke-linecap=\"square\""; break;
        case 0x0200: break; // flat: the SVG default
        default: out += " stroke-linecap=\"round\""; break;
        }
        switch (pen.style & 0xF000) {
        case 0x1000: out += " stroke-linejoin=\"bevel\""; break;
        case 0x2000: break; // mitre: the SVG default
        default: out += " stroke-linejoin=\"round\""; break;
        }
    }
    // Dashes, in pen widths (at least a pixel).
    static constexpr double Dash[] = {18, 6}, Dot[] = {3, 3}, DashDot[] = {9, 6, 3, 6},
                            DashDotDot[] = {9, 3, 3, 3, 3, 3};
    const double* pattern = nullptr;
    std::size_t count = 0;
    switch (pen.style & 0x0F) {
    case 1: pattern = Dash, count = 2; break;
    case 2: pattern = Dot, count = 2; break;
    case 3: pattern = DashDot, count = 4; break;
    case 4: pattern = DashDotDot, count = 6; break;
    default: break;
    }
    if (pattern) {
        double unit = hairline ? 1 : std::max(width, 1.0) / 3;
        out += " stroke-dasharray=\"";
        for (std::size_t i = 0; i < count; ++i) {
            if (i) out += ' ';
            AppendNumber(out, pattern[i] * unit);
        }
        out += '"';
    }
}

void AppendFill(Canvas& canvas, std::string& out) {
    const Brush& brush = canvas.dc.brush;
    if (brush.style == 1) {
        out += " fill=\"none\"";
        return;
    }
    out += " fill=\"";
    if (brush.style == 0 || brush.style == 2) {
        // A hatched brush is shown as its colour.
        AppendColor(out, brush.color);
    } else {
        out += "#808080"; // a pattern brush: its pattern is not drawn
        canvas.complete = false;
    }
    out += '"';
    out += canvas.dc.polyFillMode == 2 ? " fill-rule=\"nonzero\"" : " fill-rule=\"evenodd\"";
}

// Starts a path element in the body: its data, then the caller's attributes.
std::string& OpenPath(Canvas& canvas, const Shape& shape) {
    NoteDrawing(canvas);
    std::string& out = canvas.body;
    out += "<path d=\"";
    out += shape.d;
    out += '"';
    return out;
}

// Writes a shape, or adds it to the open path bracket.
void Finish(Canvas& canvas, Shape& shape, bool fill, bool stroke) {
    if (shape.empty) return;
    if (canvas.inPath) {
        if (!canvas.path.empty() && shape.d[0] != ' ') canvas.path += ' ';
        canvas.path += shape.d;
        return;
    }
    if (fill && canvas.dc.brush.style == 1) fill = false;
    if (stroke && !PenVisible(canvas.dc.pen)) stroke = false;
    if (!fill && !stroke) return;
    std::string& out = OpenPath(canvas, shape);
    if (fill) {
        AppendFill(canvas, out);
    } else {
        out += " fill=\"none\"";
    }
    if (stroke) {
        AppendStroke(canvas, out, shape.m);
    }
    out += "/>\n";
}

Shape NewShape(const Canvas& canvas) {
    Shape shape;
    shape.m = CurrentMatrix(canvas);
    return shape;
}

// A rectangle's closed outline, its corners put in order.
Shape RectangleShape(Canvas& canvas, double left, double top, double right, double bottom) {
    Normalize(left, top, right, bottom);
    Shape shape = NewShape(canvas);
    Move(canvas, shape, {left, top});
    Line(canvas, shape, {right, top});
    Line(canvas, shape, {right, bottom});
    Line(canvas, shape, {left, bottom});
    Close(shape);
    return shape;
}

// Angle of a point seen from the centre of an ellipse, as the ellipse's
// parameter.
double ParameterOf(double cx, double cy, double rx, double ry, Point p) {
    double dx = (p.x - cx) * ry, dy = (p.y - cy) * rx;
    if (dx == 0 && dy == 0) return 0;
    return std::atan2(dy, dx);
}

} // namespace

Matrix Multiply(const Matrix& after, const Matrix& first) {
    Matrix r;
    r.a = after.a * first.a + after.c * first.b;
    r.b = after.b * first.a + after.d * first.b;
    r.c = after.a * first.c + after.c * first.d;
    r.d = after.b * first.c + after.d * first.d;
    r.e = after.a * first.e + after.c * first.f + after.e;
    r.f = after.b * first.e + after.d * first.f + after.f;
    return r;
}

Matrix CurrentMatrix(const Canvas& canvas) {
    const DeviceContext& dc = canvas.dc;
    Point viewportOrg = dc.viewportOrg, viewportExt = ViewportExt(canvas);
    if (canvas.flavor == Flavor::Wmf && !dc.viewportOrgSet && canvas.firstWindowOrgSet)
        viewportOrg = canvas.firstWindowOrg;
    double sx = 1, sy = 1;
    if (dc.mapMode == static_cast<int>(MapMode::Isotropic) || dc.mapMode == static_cast<int>(MapMode::Anisotropic)) {
        sx = viewportExt.x / dc.windowExt.x;
        sy = viewportExt.y / dc.windowExt.y;
        if (dc.mapMode == static_cast<int>(MapMode::Isotropic)) {
            double s = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
    } else if (double mm = MillimetresPerUnit(dc.mapMode); mm > 0) {
        sx = canvas.pixelsPerMmX * mm;
        sy = -canvas.pixelsPerMmY * mm; // y grows upwards
    }
    Matrix page{sx, 0, 0, sy, viewportOrg.x - sx * dc.windowOrg.x, viewportOrg.y - sy * dc.windowOrg.y};
    return Multiply(page, dc.world);
}

void DrawPolygon(Canvas& canvas, const std::vector<Point>& points) {
    if (points.empty()) return;
    Shape shape = NewShape(canvas);
    Move(canvas, shape, points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) Line(canvas, shape, points[i]);
    Close(shape);
    Finish(canvas, shape, true, true);
}

void DrawPolyline(Canvas& canvas, const std::vector<Point>& points) {
    if (points.size() < 2) return;
    Shape shape = NewShape(canvas);
    Move(canvas, shape, points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) Line(canvas, shape, points[i]);
    Finish(canvas, shape, false, true);
}

void DrawPolyPolygon(Canvas& canvas, const std::vector<Point>& points, const std::vector<std::uint32_t>& counts,
                     bool closed) {
    Shape shape = NewShape(canvas);
    std::size_t at = 0;
    for (std::uint32_t count : counts) {
        if (count > points.size() - at) break;
        if (count > 0) {
            Move(canvas, shape, points[at]);
            for (std::size_t i = 1; i < count; ++i) Line(canvas, shape, points[at + i]);
            if (closed) Close(shape);
        }
        at += count;
    }
    Finish(canvas, shape, closed, true);
}

void DrawBeziers(Canvas& canvas, const std::vector<Point>& points, bool fromCurrent) {
    Shape shape = NewShape(canvas);
    std::size_t at = 0;
    if (fromCurrent) {
        if (canvas.inPath && canvas.figureOpen) {
            shape.empty = false; // continues the open figure
        } else {
            Move(canvas, shape, canvas.dc.position);
        }
    } else {
        if (points.empty()) return;
        Move(canvas, shape, points[0]);
        canvas.dc.position = points[0];
        at = 1;
    }
    for (; at + 3 <= points.size(); at += 3) {
        Curve(canvas, shape, points[at], points[at + 1], points[at + 2]);
        canvas.dc.position = points[at + 2];
    }
    if (fromCurrent) canvas.figureOpen = true;
    Finish(canvas, shape, false, true);
}

void DrawPolylineTo(Canvas& canvas, const std::vector<Point>& points) {
    if (points.empty()) return;
    Shape shape = NewShape(canvas);
    if (canvas.inPath && canvas.figureOpen) {
        shape.empty = false;
    } else {
        Move(canvas, shape, canvas.dc.position);
    }
    for (Point p : points) Line(canvas, shape, p);
    canvas.dc.position = points.back();
    canvas.figureOpen = true;
    Finish(canvas, shape, false, true);
}

void MoveTo(Canvas& canvas, Point point) {
    canvas.dc.position = point;
    canvas.figureOpen = false;
}

void LineTo(Canvas& canvas, Point point) { DrawPolylineTo(canvas, std::vector<Point>{point}); }

void DrawRectangle(Canvas& canvas, double left, double top, double right, double bottom) {
    Shape shape = RectangleShape(canvas, left, top, right, bottom);
    Finish(canvas, shape, true, true);
}

void DrawRoundRect(Canvas& canvas, double left, double top, double right, double bottom, double width, double height) {
    Normalize(left, top, right, bottom);
    double rx = std::min(std::fabs(width) / 2, (right - left) / 2);
    double ry = std::min(std::fabs(height) / 2, (bottom - top) / 2);
    if (rx <= 0 || ry <= 0) {
        DrawRectangle(canvas, left, top, right, bottom);
        return;
    }
    Shape shape = NewShape(canvas);
    Arc(canvas, shape, right - rx, top + ry, rx, ry, -Pi / 2, Pi / 2, true);
    Arc(canvas, shape, right - rx, bottom - ry, rx, ry, 0, Pi / 2, false);
    Arc(canvas, shape, left + rx, bottom - ry, rx, ry, Pi / 2, Pi / 2, false);
    Arc(canvas, shape, left + rx, top + ry, rx, ry, Pi, Pi / 2, false);
    Close(shape);
    Finish(canvas, shape, true, true);
}

void DrawEllipse(Canvas& canvas, double left, double top, double right, double bottom) {
    Normalize(left, top, right, bottom);
    Shape shape = NewShape(canvas);
    Arc(canvas, shape, (left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2, 0, 2 * Pi, true);
    Close(shape);
    Finish(canvas, shape, true, true);
}

void DrawArc(Canvas& canvas, ArcKind kind, double left, double top, double right, double bottom, Point start,
             Point end) {
    Normalize(left, top, right, bottom);
    double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
    Shape shape = NewShape(canvas);
    double from = ParameterOf(cx, cy, rx, ry, start), to = ParameterOf(cx, cy, rx, ry, end);
    // Counterclockwise as seen on the device: with y growing downwards
    // there, that is the parameter decreasing, unless the mapping mirrors.
    bool mirrored = shape.m.a * shape.m.d - shape.m.b * shape.m.c < 0;
    bool decreasing = !canvas.dc.clockwise != mirrored;
    double sweep = decreasing ? from - to : to - from;
    while (sweep <= 1e-9) sweep += 2 * Pi;
    if (sweep > 2 * Pi) sweep = 2 * Pi;
    if (decreasing) sweep = -sweep;
    if (kind == ArcKind::Pie) {
        Move(canvas, shape, {cx, cy});
        Arc(canvas, shape, cx, cy, rx, ry, from, sweep, false);
    } else {
        Arc(canvas, shape, cx, cy, rx, ry, from, sweep, true);
    }
    if (kind != ArcKind::Arc) Close(shape);
    Finish(canvas, shape, kind != ArcKind::Arc, true);
}

void FillRectangle(Canvas& canvas, double left, double top, double right, double bottom, bool brush,
                   std::uint32_t color) {
    if (canvas.inPath) return;
    if (brush && canvas.dc.brush.style == 1) return;
    std::string& out = OpenPath(canvas, RectangleShape(canvas, left, top, right, bottom));
    if (brush) {
        AppendFill(canvas, out);
    } else {
        out += " fill=\"";
        AppendColor(out, color);
        out += '"';
    }
    out += "/>\n";
}

void DrawText(Canvas& canvas, Point reference, const std::string& escaped, const std::vector<double>& advances) {
    if (escaped.empty() || canvas.inPath) return;
    const DeviceContext& dc = canvas.dc;
    const Font& font = dc.font;
    Matrix m = CurrentMatrix(canvas);
    std::uint32_t align = dc.textAlign;
    bool updateCp = (align & 1) != 0;
    if (updateCp) reference = dc.position;
    double total = 0;
    for (double a : advances) total += a;
    if (updateCp && !advances.empty()) canvas.dc.position.x = reference.x + total;

    // The size: the em height; a positive height is the cell's, which holds
    // the internal leading too (about an eighth in common fonts).
    double yScale = std::sqrt(m.c * m.c + m.d * m.d);
    double size = font.height < 0 ? -font.height * yScale : font.height * yScale * 0.87;
    if (font.height == 0) size = canvas.cssPerDevice > 0 ? 12 / canvas.cssPerDevice : 12;
    double angle = -font.escapement / 10 + std::atan2(m.b, m.a) * 180 / Pi;
    if (std::fabs(angle) < 1e-6) angle = 0;
    bool perCharacter = !advances.empty() && angle == 0 && m.b == 0;

    NoteDrawing(canvas);
    std::string& out = canvas.body;
    out += "<text";
    unsigned horizontal = align & 6;
    if (perCharacter) {
        // Every character at its own place: the advances say where.
        double x = reference.x;
        if (horizontal == 6) x -= total / 2;
        if (horizontal == 2) x -= total;
        out += " x=\"";
        for (std::size_t i = 0; i < advances.size(); ++i) {
            if (i) out += ' ';
            Point p = Apply(m, {x, reference.y});
            Grow(canvas.bounds, canvas.haveBounds, p);
            AppendNumber(out, p.x);
            x += advances[i];
        }
        out += "\" y=\"";
        AppendNumber(out, Apply(m, reference).y);
        out += '"';
    } else {
        Point p = Apply(m, reference);
        Grow(canvas.bounds, canvas.haveBounds, p);
        out += " x=\"";
        AppendNumber(out, p.x);
        out += "\" y=\"";
        AppendNumber(out, p.y);
        out += '"';
        if (horizontal == 6) out += " text-anchor=\"middle\"";
        if (horizontal == 2) out += " text-anchor=\"end\"";
        if (angle != 0) {
            out += " transform=\"rotate(";
            AppendNumber(out, angle);
            out += ' ';
            AppendNumber(out, p.x);
            out += ' ';
            AppendNumber(out, p.y);
            out += ")\"";
        }
    }
    switch (align & 0x18) {
    case 0: out += " dominant-baseline=\"text-before-edge\""; break;
    case 8: out += " dominant-baseline=\"text-after-edge\""; break;
    default: break; // on the baseline
    }
    out += " font-size=\"";
    AppendNumber(out, size);
    out += '"';
    // The face as a quoted CSS name: the font's face holds no quotes,
    // backslashes or controls, so no face name can end the value.
    const std::string& face = font.face;
    static constexpr const char* Generic[] = {nullptr, "serif", "sans-serif", "monospace", "cursive", "fantasy"};
    unsigned family = static_cast<unsigned>(font.family >> 4) & 0x0F;
    const char* generic = family < 6 ? Generic[family] : nullptr;
    if (!face.empty() || generic) {
        out += " font-family=\"";
        if (!face.empty()) {
            out += '\'';
            for (char ch : face) {
                if (static_cast<unsigned char>(ch) < 0x80) {
                    AppendEscapedCodePoint(out, static_cast<unsigned char>(ch));
                } else {
                    out += ch; // the face is valid UTF-8 already
                }
            }
            out += '\'';
        }
        if (generic) {
            if (!face.empty()) out += ", ";
            out += generic;
        }
        out += '"';
    }
    if (font.weight >= 600) {
        out += " font-weight=\"bold\"";
    } else if (font.weight > 0 && font.weight < 400) {
        out += " font-weight=\"300\"";
    }
    if (font.italic) out += " font-style=\"italic\"";
    if (font.underline || font.strikeOut) {
        out += " text-decoration=\"";
        if (font.underline) out += "underline";
        if (font.underline && font.strikeOut) out += ' ';
        if (font.strikeOut) out += "line-through";
        out += '"';
    }
    out += " fill=\"";
    AppendColor(out, dc.textColor);
    out += "\" xml:space=\"preserve\">";
    out += escaped;
    out += "</text>\n";
}

void DrawBitmap(Canvas& canvas, double x, double y, double width, double height, const unsigned char* info,
                const unsigned char* bits, const DibInfo& dib) {
    if (canvas.inPath) return;
    Matrix m = CurrentMatrix(canvas);
    Point origin = Apply(m, {x, y});
    Point across = Apply(m, {x + width, y});
    Point down = Apply(m, {x, y + height});
    Grow(canvas.bounds, canvas.haveBounds, origin);
    Grow(canvas.bounds, canvas.haveBounds, across);
    Grow(canvas.bounds, canvas.haveBounds, down);
    Grow(canvas.bounds, canvas.haveBounds, Apply(m, {x + width, y + height}));
    double ux = across.x - origin.x, uy = across.y - origin.y, vx = down.x - origin.x, vy = down.y - origin.y;
    NoteDrawing(canvas);
    std::string& out = canvas.body;
    out += "<image";
    if (uy == 0 && vx == 0 && ux > 0 && vy > 0) {
        out += " x=\"";
        AppendNumber(out, origin.x);
        out += "\" y=\"";
        AppendNumber(out, origin.y);
        out += "\" width=\"";
        AppendNumber(out, ux);
        out += "\" height=\"";
        AppendNumber(out, vy);
        out += '"';
    } else {
        // Mirrored or turned: the bitmap's own pixels, placed by a matrix.
        double w = dib.width, h = dib.height;
        out += " width=\"";
        AppendNumber(out, w);
        out += "\" height=\"";
        AppendNumber(out, h);
        out += "\" transform=\"matrix(";
        // The factors are per bitmap pixel: six significant digits, as two
        // decimals would lose a large bitmap's scale.
        const double values[6] = {ux / w, uy / w, vx / h, vy / h, origin.x, origin.y};
        for (int i = 0; i < 6; ++i) {
            if (i) out += ' ';
            if (i < 4) {
                AppendFactor(out, values[i]);
            } else {
                AppendNumber(out, values[i]);
            }
        }
        out += ")\"";
    }
    out += " preserveAspectRatio=\"none\" xlink:href=\"";
    AppendDibUrl(out, info, bits, dib);
    out += "\"/>\n";
}

void BeginPath(Canvas& canvas) {
    canvas.inPath = true;
    canvas.figureOpen = false;
    canvas.path.clear();
}

void EndPath(Canvas& canvas) {
    canvas.inPath = false;
    canvas.figureOpen = false;
}

void CloseFigure(Canvas& canvas) {
    if (canvas.inPath && !canvas.path.empty()) canvas.path += " Z";
    canvas.figureOpen = false;
}

void AbortPath(Canvas& canvas) {
    canvas.inPath = false;
    canvas.figureOpen = false;
    canvas.path.clear();
}

void DrawPath(Canvas& canvas, bool fill, bool stroke) {
    canvas.inPath = false;
    canvas.figureOpen = false;
    if (canvas.path.empty()) return;
    Shape shape = NewShape(canvas);
    shape.d = std::move(canvas.path);
    shape.empty = false;
    canvas.path.clear();
    Finish(canvas, shape, fill, stroke);
}

void SetMapMode(Canvas& canvas, std::uint32_t mode) {
    if (mode < 1 || mode > 8) {
        canvas.complete = false;
        return;
    }
    canvas.dc.mapMode = static_cast<int>(mode);
}

void SetWindowOrg(Canvas& canvas, Point org) {
    canvas.dc.windowOrg = org;
    if (!canvas.firstWindowOrgSet) {
        canvas.firstWindowOrgSet = true;
        canvas.firstWindowOrg = org;
    }
}

void SetWindowExt(Canvas& canvas, Point ext) {
    if (!UsableExtent(canvas, ext)) return;
    canvas.dc.windowExt = ext;
    if (!canvas.firstWindowExtSet) {
        canvas.firstWindowExtSet = true;
        canvas.firstWindowExt = ext;
    }
}

void SetViewportOrg(Canvas& canvas, Point org) {
    canvas.dc.viewportOrg = org;
    canvas.dc.viewportOrgSet = true;
}

void SetViewportExt(Canvas& canvas, Point ext) {
    if (!UsableExtent(canvas, ext)) return;
    canvas.dc.viewportExt = ext;
    canvas.dc.viewportExtSet = true;
}

void ScaleWindowExt(Canvas& canvas, double xNum, double xDenom, double yNum, double yDenom) {
    const Point ext = canvas.dc.windowExt;
    SetWindowExt(canvas, Scaled(ext, xNum, xDenom, yNum, yDenom));
}

void ScaleViewportExt(Canvas& canvas, double xNum, double xDenom, double yNum, double yDenom) {
    const Point ext = ViewportExt(canvas);
    SetViewportExt(canvas, Scaled(ext, xNum, xDenom, yNum, yDenom));
}

GdiObject PenObject(const Pen& pen) {
    GdiObject object;
    object.kind = ObjectKind::Pen;
    object.pen = pen;
    return object;
}

GdiObject BrushObject(const Brush& brush) {
    GdiObject object;
    object.kind = ObjectKind::Brush;
    object.brush = brush;
    return object;
}

GdiObject FontObject(Font font) {
    GdiObject object;
    object.kind = ObjectKind::Font;
    object.font = std::move(font);
    return object;
}

GdiObject OtherObject() {
    GdiObject object;
    object.kind = ObjectKind::Other;
    return object;
}

void AddObject(Canvas& canvas, const GdiObject& object) {
    std::size_t i = canvas.firstFree;
    while (i < canvas.objects.size() && canvas.objects[i].kind != ObjectKind::Free) ++i;
    if (i >= canvas.objectLimit) {
        canvas.firstFree = i;
        canvas.complete = false;
        return;
    }
    if (i == canvas.objects.size()) canvas.objects.emplace_back();
    canvas.objects[i] = object;
    canvas.firstFree = i + 1;
}

void PutObject(Canvas& canvas, std::size_t index, const GdiObject& object) {
    if (index >= canvas.objectLimit) {
        canvas.complete = false;
        return;
    }
    if (index >= canvas.objects.size()) canvas.objects.resize(index + 1);
    canvas.objects[index] = object;
}

void SelectObject(Canvas& canvas, std::size_t index) {
    if (index >= canvas.objects.size()) {
        canvas.complete = false;
        return;
    }
    const GdiObject& object = canvas.objects[index];
    switch (object.kind) {
    case ObjectKind::Pen: canvas.dc.pen = object.pen; break;
    case ObjectKind::Brush: canvas.dc.brush = object.brush; break;
    case ObjectKind::Font: canvas.dc.font = object.font; break;
    case ObjectKind::Other: break;
    case ObjectKind::Free: canvas.complete = false; break;
    }
}

void DeleteObject(Canvas& canvas, std::size_t index) {
    if (index >= canvas.objects.size()) return;
    canvas.objects[index] = GdiObject{};
    canvas.firstFree = std::min(canvas.firstFree, index);
}

void SelectStockObject(Canvas& canvas, std::uint32_t stock) {
    DeviceContext& dc = canvas.dc;
    switch (stock) {
    case 0: dc.brush = {0, 0xFFFFFF}; break;  // white brush
    case 1: dc.brush = {0, 0xC0C0C0}; break;  // light grey brush
    case 2: dc.brush = {0, 0x808080}; break;  // grey brush
    case 3: dc.brush = {0, 0x404040}; break;  // dark grey brush
    case 4: dc.brush = {0, 0x000000}; break;  // black brush
    case 5: dc.brush = {1, 0}; break;         // null brush
    case 6: dc.pen = {0, 0, 0xFFFFFF}; break; // white pen
    case 7: dc.pen = {0, 0, 0x000000}; break; // black pen
    case 8: dc.pen = {5, 0, 0}; break;        // null pen
    case 10:                                  // the stock fonts: the default font
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17: dc.font = Font{}; break;
    case 15: // default palette
    case 18: // DC brush, DC pen: colours kept
    case 19: break;
    default: canvas.complete = false; break;
    }
}

void IntersectDeviceClip(Canvas& canvas, double left, double top, double right, double bottom, bool replace) {
    DeviceContext& dc = canvas.dc;
    Normalize(left, top, right, bottom);
    if (dc.clipped && !replace) {
        left = std::max(left, dc.clip[0]);
        top = std::max(top, dc.clip[1]);
        right = std::max(left, std::min(right, dc.clip[2]));
        bottom = std::max(top, std::min(bottom, dc.clip[3]));
    }
    dc.clipped = true;
    dc.clip[0] = left, dc.clip[1] = top, dc.clip[2] = right, dc.clip[3] = bottom;
}

void IntersectClip(Canvas& canvas, double left, double top, double right, double bottom) {
    Matrix m = CurrentMatrix(canvas);
    // The box around the mapped corners (exact unless the mapping turns).
    bool have = false;
    double box[4];
    for (Point p : {Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}})
        Grow(box, have, Apply(m, p));
    if (!have) return;
    IntersectDeviceClip(canvas, box[0], box[1], box[2], box[3], false);
}

void ResetClip(Canvas& canvas) { canvas.dc.clipped = false; }

void CloseBody(Canvas& canvas) {
    if (canvas.groupOpen) canvas.body += "</g>\n";
    canvas.groupOpen = false;
}

BodyMark MarkBody(const Canvas& canvas) {
    BodyMark mark{canvas.body.size(), canvas.groupOpen, {}, canvas.clipCount};
    std::copy(canvas.groupClip, canvas.groupClip + 4, mark.groupClip);
    return mark;
}

void ResetBody(Canvas& canvas, const BodyMark& mark) {
    canvas.body.resize(mark.size);
    canvas.groupOpen = mark.groupOpen;
    std::copy(mark.groupClip, mark.groupClip + 4, canvas.groupClip);
    canvas.clipCount = mark.clipCount;
}

void SaveDc(Canvas& canvas) {
    if (canvas.saved.size() >= SavedDcLimit) {
        canvas.complete = false;
        return;
    }
    canvas.saved.push_back(canvas.dc);
}

void RestoreDc(Canvas& canvas, std::int64_t which) {
    std::size_t depth = canvas.saved.size();
    std::size_t target; // how many saved states stay after the restore
    if (which < 0) {
        if (static_cast<std::uint64_t>(-(which + 1)) + 1 > depth) {
            canvas.complete = false;
            return;
        }
        target = depth - static_cast<std::size_t>(-which);
    } else if (which > 0 && static_cast<std::uint64_t>(which) <= depth) {
        target = static_cast<std::size_t>(which) - 1;
    } else {
        canvas.complete = false;
        return;
    }
    canvas.dc = canvas.saved[target];
    canvas.saved.resize(target);
}

} // namespace qrvl::metafile

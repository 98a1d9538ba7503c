#include "scenario/dxf/DxfShapes.h"

#include "HostRecords.h"
#include "scenario/dxf/DxfGeometry.h"

#include <algorithm>
#include <cmath>

namespace host::dxf {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Degree = Pi / 180;

// A part of the geometry that cannot be drawn: a value that is no number,
// or a point no double holds.
struct Unreadable {};
// An element whose geometry passes its budget.
struct TooMuch {};

// Plan (x, y) of a point (x, y) of a block or an object coordinate system:
// (a x + b y + e, c x + d y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    double X(double x, double y) const { return a * x + b * y + e; }
    double Y(double x, double y) const { return c * x + d * y + f; }
    // This after inner: inner's point, then this.
    Affine Of(const Affine& inner) const
    {
        return {a * inner.a + b * inner.c, a * inner.b + b * inner.d, c * inner.a + d * inner.c,
                c * inner.b + d * inner.d, X(inner.e, inner.f), Y(inner.e, inner.f)};
    }
    static Affine Move(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine Turn(double degrees)
    {
        const double cs = std::cos(degrees * Degree), sn = std::sin(degrees * Degree);
        return {cs, -sn, sn, cs, 0, 0};
    }
    static Affine Scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
};

// Segments for an arc of this sweep (radians): 72 to a whole turn.
int ArcSegments(double sweep)
{
    return std::clamp((int)std::ceil(std::fabs(sweep) / (2 * Pi) * 72), 2, 720);
}

class Shapes {
public:
    Shapes(const Drawing& drawing, const TextCoding& coding, PlanGeometry& out)
        : drawing(drawing), coding(coding), out(out), open(drawing.blocks.size(), false)
    {
    }

    // The element of entity, with its text from textEntity (a leader's
    // annotation); each drawn once as the element's own text.
    void Element(const host::Element& element, const ElementSource& source)
    {
        out.BeginElement(element.box);
        // An element of no type is one the host cannot place or does not
        // know: drawn as its box.
        if (!IsFinite(element.box) || element.typeID == API_ZombieElemID)
            return;
        spent = 0;
        try {
            Entity(source.entity, Affine(), 0, source.textEntity == source.entity);
            if (source.textEntity != NoEntity && source.textEntity != source.entity)
                Entity(source.textEntity, Affine(), 0, true);
        } catch (const Unreadable&) {
            out.ClearElement();
        } catch (const TooMuch&) {
            out.ClearElement();
        } catch (const DxfError&) {
            out.ClearElement();
        }
    }

private:
    // ---- reading an entity's groups, trusting none of them ----

    double Number(size_t g) const
    {
        const std::optional<double> number = RealValue(drawing.Value(g));
        if (!number)
            throw Unreadable();
        return *number;
    }
    int Whole(size_t g) const
    {
        const std::optional<int> number = WholeValue(drawing.Value(g));
        if (!number)
            throw Unreadable();
        return *number;
    }
    // The first group of code before an embedded object (101), as a number.
    double First(const dxf::Entity& entity, int code, double otherwise) const
    {
        for (size_t g = entity.firstGroup + 1; g < entity.endGroup && drawing.Code(g) != 101; ++g)
            if (drawing.Code(g) == code)
                return Number(g);
        return otherwise;
    }
    int FirstWhole(const dxf::Entity& entity, int code, int otherwise) const
    {
        for (size_t g = entity.firstGroup + 1; g < entity.endGroup && drawing.Code(g) != 101; ++g)
            if (drawing.Code(g) == code)
                return Whole(g);
        return otherwise;
    }
    // An object coordinate system whose normal points down (230 is -1, a
    // mirrored drawing's arcs and polylines) has its x axis reversed.
    Affine Ocs(const dxf::Entity& entity, const Affine& m) const
    {
        return First(entity, 230, 1) < 0 ? m.Of(Affine::Scale(-1, 1)) : m;
    }

    // ---- the geometry table, within budget ----

    void Spend()
    {
        if (++spent > ElementPointBudget)
            throw TooMuch();
    }
    void Point(const Affine& m, double x, double y)
    {
        Spend();
        if (out.PointCount() >= PlanPointBudget)
            throw TooMuch();
        const double px = m.X(x, y), py = m.Y(x, y);
        if (!std::isfinite(px) || !std::isfinite(py))
            throw Unreadable();
        out.AddPoint(px, py);
    }
    // The points of an arc about (cx, cy) after its first, from angle a0 (radians) through sweep.
    void ArcPoints(const Affine& m, double cx, double cy, double rx, double ry, double a0, double sweep,
                   double axis = 0)
    {
        const int n = ArcSegments(sweep);
        const double ca = std::cos(axis), sa = std::sin(axis);
        for (int i = 1; i <= n; ++i) {
            const double t = a0 + sweep * i / n;
            const double ex = rx * std::cos(t), ey = ry * std::sin(t);
            Point(m, cx + ex * ca - ey * sa, cy + ex * sa + ey * ca);
        }
    }
    void ArcPath(const Affine& m, double cx, double cy, double rx, double ry, double a0, double sweep, double axis,
                 GeometryPath::Kind kind)
    {
        out.BeginPath();
        const double ca = std::cos(axis), sa = std::sin(axis);
        const double ex = rx * std::cos(a0), ey = ry * std::sin(a0);
        Point(m, cx + ex * ca - ey * sa, cy + ex * sa + ey * ca);
        ArcPoints(m, cx, cy, rx, ry, a0, sweep, axis);
        out.EndPath(kind);
    }
    // The points after (x0, y0) to (x1, y1) along a bulge (the tangent of a
    // quarter of the arc's angle, positive counter-clockwise), the end too.
    void BulgePoints(const Affine& m, double x0, double y0, double x1, double y1, double bulge)
    {
        if (std::fabs(bulge) < 1e-9 || (x0 == x1 && y0 == y1)) {
            Point(m, x1, y1);
            return;
        }
        const double vx = x1 - x0, vy = y1 - y0, k = (1 - bulge * bulge) / (4 * bulge);
        const double cx = x0 + vx / 2 - vy * k, cy = y0 + vy / 2 + vx * k;
        const double r = std::hypot(x0 - cx, y0 - cy);
        ArcPoints(m, cx, cy, r, r, std::atan2(y0 - cy, x0 - cx), 4 * std::atan(bulge));
    }
    // Vertices with their bulges as one path.
    struct Vertex {
        double x, y, bulge;
    };
    void VertexPath(const Affine& m, const std::vector<Vertex>& vertices, bool closed, GeometryPath::Kind kind)
    {
        if (vertices.empty())
            return;
        out.BeginPath();
        Point(m, vertices[0].x, vertices[0].y);
        for (size_t i = 0; i + 1 < vertices.size(); ++i)
            BulgePoints(m, vertices[i].x, vertices[i].y, vertices[i + 1].x, vertices[i + 1].y, vertices[i].bulge);
        if (closed && vertices.size() >= 2)
            BulgePoints(m, vertices.back().x, vertices.back().y, vertices[0].x, vertices[0].y, vertices.back().bulge);
        out.EndPath(kind);
    }

    // A B-spline (or a NURBS, with weights) as a fine polyline; without a
    // knot vector that fits its control points, a curve through its fit
    // points, or its control polygon.
    void Spline(const Affine& m, int degree, const std::vector<double>& knots, const std::vector<Vertex>& control,
                const std::vector<double>& weights, const std::vector<Vertex>& fit, GeometryPath::Kind kind)
    {
        const std::vector<Vertex> points = SplineFits(degree, knots, control.size())
                                               ? SplineLocal(degree, knots, control, weights)
                                               : fit.size() >= 2 ? Through(fit) : control;
        out.BeginPath();
        for (const Vertex& v : points)
            Point(m, v.x, v.y);
        out.EndPath(kind);
    }
    // A curve through points (Catmull-Rom, 16 segments between two of them).
    std::vector<Vertex> Through(const std::vector<Vertex>& fit)
    {
        std::vector<Vertex> points{fit[0]};
        for (size_t i = 0; i + 1 < fit.size(); ++i) {
            const Vertex& p0 = fit[i == 0 ? 0 : i - 1];
            const Vertex& p1 = fit[i];
            const Vertex& p2 = fit[i + 1];
            const Vertex& p3 = fit[i + 2 < fit.size() ? i + 2 : i + 1];
            for (int s = 1; s <= 16; ++s) {
                Spend();
                const double t = s / 16.0, t2 = t * t, t3 = t2 * t;
                auto at = [&](double a, double b, double c, double d) {
                    return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3);
                };
                points.push_back({at(p0.x, p1.x, p2.x, p3.x), at(p0.y, p1.y, p2.y, p3.y), 0});
            }
        }
        return points;
    }
    // A B-spline's points, in its own coordinates.
    std::vector<Vertex> SplineLocal(int degree, const std::vector<double>& knots, const std::vector<Vertex>& control,
                                    const std::vector<double>& weights)
    {
        const size_t n = control.size(), p = (size_t)degree, samples = std::clamp(n * 16, (size_t)32, (size_t)2000);
        const double t0 = knots[p], t1 = knots[n];
        std::vector<double> hx(p + 1), hy(p + 1), hw(p + 1);
        std::vector<Vertex> points;
        for (size_t s = 0; s <= samples; ++s) {
            Spend();
            const double t = s == samples ? t1 : t0 + (t1 - t0) * (double)s / (double)samples;
            size_t span = p;
            while (span + 1 < n && knots[span + 1] <= t)
                ++span;
            for (size_t j = 0; j <= p; ++j) {
                const Vertex& v = control[span - p + j];
                const double w = weights.size() == n ? weights[span - p + j] : 1;
                hx[j] = v.x * w, hy[j] = v.y * w, hw[j] = w;
            }
            for (size_t r = 1; r <= p; ++r)
                for (size_t j = p; j >= r; --j) {
                    const size_t i = span - p + j;
                    const double k0 = knots[i], k1 = knots[i + p + 1 - r];
                    const double alpha = k1 > k0 ? (t - k0) / (k1 - k0) : 0;
                    hx[j] = (1 - alpha) * hx[j - 1] + alpha * hx[j];
                    hy[j] = (1 - alpha) * hy[j - 1] + alpha * hy[j];
                    hw[j] = (1 - alpha) * hw[j - 1] + alpha * hw[j];
                }
            if (hw[p] == 0)
                throw Unreadable();
            points.push_back({hx[p] / hw[p], hy[p] / hw[p], 0});
        }
        return points;
    }
    // An arc's points from angle a0 (radians) through sweep, its first too.
    std::vector<Vertex> ArcLocal(double cx, double cy, double rx, double ry, double a0, double sweep, double axis)
    {
        const int n = ArcSegments(sweep);
        const double ca = std::cos(axis), sa = std::sin(axis);
        std::vector<Vertex> points;
        for (int i = 0; i <= n; ++i) {
            Spend();
            const double t = a0 + sweep * i / n, ex = rx * std::cos(t), ey = ry * std::sin(t);
            points.push_back({cx + ex * ca - ey * sa, cy + ex * sa + ey * ca, 0});
        }
        return points;
    }
    static bool SplineFits(int degree, const std::vector<double>& knots, size_t n)
    {
        return degree >= 1 && degree <= 10 && n > (size_t)degree && knots.size() == n + degree + 1 &&
               std::is_sorted(knots.begin(), knots.end()) && knots[degree] < knots[n];
    }

    // ---- texts ----

    GeometryText TextOf(const TextPlacement& p) const
    {
        GeometryText text;
        text.height = p.height > 0 ? p.height : 2.5;
        text.rotation = p.rotation;
        text.widthFactor = p.widthFactor > 0 ? p.widthFactor : 1;
        text.x = p.x, text.y = p.y;
        if (p.multiline) {
            const int attachment = p.attachment >= 1 && p.attachment <= 9 ? p.attachment : 1;
            const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
            text.hAlign = (uint8_t)column;
            text.vAlign = row == 0 ? 3 : row == 1 ? 2 : 1;
            text.lineAdvance = text.height * MTextLineSpacing * p.lineSpacing;
            text.wrapWidth = p.width > 0 ? p.width : 0;
        } else if (p.hJustify == 3 || p.hJustify == 5) {
            // Aligned and fit texts run from the insertion point to the alignment
            // point: aligned ones by their height, fit ones by their width.
            text.rotation = std::atan2(p.alignY - p.y, p.alignX - p.x) / Degree;
            text.wrapWidth = std::hypot(p.alignX - p.x, p.alignY - p.y);
            text.fit = p.hJustify == 3 ? 1 : 2;
        } else if (p.hJustify != 0 || p.vJustify != 0) {
            text.x = p.alignX, text.y = p.alignY;
            text.hAlign = (uint8_t)(p.hJustify == 4 ? 1 : std::clamp(p.hJustify, 0, 2));
            text.vAlign = (uint8_t)(p.hJustify == 4 ? 2 : std::clamp(p.vJustify, 0, 3));
        }
        return text;
    }
    void Text(GeometryText text, const Affine& m, bool own, size_t index)
    {
        Spend();
        const double ux = std::hypot(m.a, m.c), uy = std::hypot(m.b, m.d);
        const double x = m.X(text.x, text.y), y = m.Y(text.x, text.y);
        text.x = x, text.y = y;
        text.rotation += std::atan2(m.c, m.a) / Degree;
        text.height *= uy;
        text.lineAdvance *= uy;
        text.wrapWidth *= ux;
        text.widthFactor *= uy > 0 ? ux / uy : 1;
        // A text as wide or as high as no picture can draw is none.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(text.rotation) ||
            !std::isfinite(text.height * text.widthFactor * 1e6) || !std::isfinite(text.lineAdvance * 1e6) ||
            !std::isfinite(text.wrapWidth) ||
            std::fabs(text.widthFactor) < 1e-6)
            throw Unreadable();
        if (own) {
            out.AddOwnText(text);
            return;
        }
        const std::string shown = EntityText(drawing, index, coding).host;
        if (!shown.empty())
            out.AddText(text, shown);
    }

    // ---- the entities ----

    std::vector<Vertex> Points(const dxf::Entity& entity, int xCode) const
    {
        std::vector<Vertex> points;
        for (size_t g = entity.firstGroup + 1; g + 1 < entity.endGroup && drawing.Code(g) != 101; ++g)
            if (drawing.Code(g) == xCode && drawing.Code(g + 1) == xCode + 10)
                points.push_back({Number(g), Number(g + 1), 0});
        return points;
    }
    Vertex PointOf(const dxf::Entity& entity, int xCode) const
    {
        return {First(entity, xCode, 0), First(entity, xCode + 10, 0), 0};
    }

    void Entity(size_t index, const Affine& m, int depth, bool own)
    {
        Spend();
        const dxf::Entity& entity = drawing.entities[index];
        const std::string_view type = drawing.Type(entity);
        if (type == "LINE") {
            out.BeginPath();
            Point(m, First(entity, 10, 0), First(entity, 20, 0));
            Point(m, First(entity, 11, 0), First(entity, 21, 0));
            out.EndPath(GeometryPath::Open);
        } else if (type == "LWPOLYLINE") {
            std::vector<Vertex> vertices;
            for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g) {
                const int code = drawing.Code(g);
                if (code == 10 && g + 1 < entity.endGroup && drawing.Code(g + 1) == 20)
                    vertices.push_back({Number(g), Number(g + 1), 0});
                else if (code == 42 && !vertices.empty())
                    vertices.back().bulge = Number(g);
            }
            const bool closed = (FirstWhole(entity, 70, 0) & 1) != 0;
            VertexPath(Ocs(entity, m), vertices, closed, closed ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "POLYLINE") {
            const int flags = FirstWhole(entity, 70, 0);
            if ((flags & (16 | 64)) != 0)
                return;  // meshes and polyface meshes: no outline of their own
            std::vector<Vertex> vertices;
            for (size_t owned : OwnedEntities(drawing, index)) {
                const dxf::Entity& vertex = drawing.entities[owned];
                if (drawing.Type(vertex) != "VERTEX" || (FirstWhole(vertex, 70, 0) & 16) != 0)
                    continue;  // a spline's frame
                Spend();
                vertices.push_back({First(vertex, 10, 0), First(vertex, 20, 0), First(vertex, 42, 0)});
            }
            const bool closed = (flags & 1) != 0;
            VertexPath((flags & 8) != 0 ? m : Ocs(entity, m), vertices, closed,
                       closed ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "CIRCLE" || type == "ARC") {
            const double r = First(entity, 40, 0);
            double a0 = 0, sweep = 2 * Pi;
            if (type == "ARC") {
                const double start = First(entity, 50, 0), end = First(entity, 51, 360);
                double span = std::fmod(end - start, 360.0);
                if (span <= 0)
                    span += 360;
                a0 = start * Degree, sweep = span * Degree;
            }
            ArcPath(Ocs(entity, m), First(entity, 10, 0), First(entity, 20, 0), r, r, a0, sweep, 0,
                    type == "CIRCLE" ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "ELLIPSE") {
            const double mx = First(entity, 11, 1), my = First(entity, 21, 0), ratio = First(entity, 40, 1);
            const double start = First(entity, 41, 0);
            double span = std::fmod(First(entity, 42, 2 * Pi) - start, 2 * Pi);
            if (span <= 1e-12)
                span += 2 * Pi;
            const double major = std::hypot(mx, my);
            ArcPath(m, First(entity, 10, 0), First(entity, 20, 0), major, major * ratio, start, span,
                    std::atan2(my, mx), span >= 2 * Pi - 1e-9 ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "SPLINE") {
            std::vector<double> knots, weights;
            for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g) {
                if (drawing.Code(g) == 40)
                    knots.push_back(Number(g)), Spend();
                else if (drawing.Code(g) == 41)
                    weights.push_back(Number(g)), Spend();
            }
            const bool closed = (FirstWhole(entity, 70, 0) & 1) != 0;
            Spline(m, FirstWhole(entity, 71, 3), knots, Points(entity, 10), weights, Points(entity, 11),
                   closed ? GeometryPath::Closed : GeometryPath::Open);
        } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
            const Vertex p0 = PointOf(entity, 10), p1 = PointOf(entity, 11), p2 = PointOf(entity, 12);
            const bool four = drawing.FirstGroup(entity, 13).has_value();
            const Vertex p3 = four ? PointOf(entity, 13) : p2;
            const Affine place = type == "3DFACE" ? m : Ocs(entity, m);
            out.BeginPath();
            // A solid's third and fourth points are its corners across: drawn 1, 2, 4, 3.
            for (const Vertex& v : type == "3DFACE" ? std::vector<Vertex>{p0, p1, p2, p3}
                                                    : std::vector<Vertex>{p0, p1, p3, p2})
                Point(place, v.x, v.y);
            out.EndPath(type == "3DFACE" ? GeometryPath::Closed : GeometryPath::Solid);
        } else if (type == "HATCH") {
            Hatch(entity, Ocs(entity, m));
        } else if (type == "INSERT") {
            Insert(index, m, depth);
        } else if (type == "DIMENSION" || type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION") {
            // Its lines, arrows and text as the drawing's program drew them: its block.
            if (std::optional<std::string_view> name = drawing.First(entity, 2))
                Block(Trimmed(*name), m, depth);
        } else if (type == "LEADER") {
            VertexPath(m, Points(entity, 10), false, GeometryPath::Open);
        } else if (type == "MULTILEADER") {
            MultiLeader(index, m, own);
        } else if (IsText(type)) {
            const GroupSpan span{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup};
            Text(TextOf(PlacementOf(type, ReadFields(span))), type == "MTEXT" ? m : Ocs(entity, m), own, index);
        }
    }

    // A hatch's boundary paths, each one filled area: polylines with their
    // bulges, or edges (lines, arcs, elliptic arcs, splines) joined.
    void Hatch(const dxf::Entity& entity, const Affine& m)
    {
        size_t g = entity.firstGroup + 1;
        const size_t end = entity.endGroup;
        while (g < end && drawing.Code(g) != 91)
            ++g;
        while (g < end && drawing.Code(g) != 75) {  // 75: the pattern, after the paths
            if (drawing.Code(g) != 92) {
                ++g;
                continue;
            }
            const int flags = Whole(g++);
            if ((flags & 2) != 0) {
                std::vector<Vertex> vertices;
                for (; g < end; ++g) {
                    const int code = drawing.Code(g);
                    if (code == 92 || code == 97 || code == 75)
                        break;
                    if (code == 10 && g + 1 < end && drawing.Code(g + 1) == 20)
                        vertices.push_back({Number(g), Number(g + 1), 0}), ++g, Spend();
                    else if (code == 42 && !vertices.empty())
                        vertices.back().bulge = Number(g);
                }
                VertexPath(m, vertices, true, GeometryPath::Filled);  // an area, closed or not
                continue;
            }
            std::vector<Vertex> boundary;
            while (g < end && drawing.Code(g) != 92 && drawing.Code(g) != 75) {
                if (drawing.Code(g) == 97) {
                    ++g;
                    break;  // the path's source objects
                }
                if (drawing.Code(g) != 72) {
                    ++g;
                    continue;
                }
                const int edge = Whole(g++);
                std::vector<Vertex> points;
                g = Edge(edge, g, end, points);
                Join(boundary, points);
            }
            out.BeginPath();
            for (const Vertex& v : boundary)
                Point(m, v.x, v.y);
            out.EndPath(GeometryPath::Filled);
        }
    }

    // An edge's points onto the boundary so far: turned round when its end,
    // not its start, is where the boundary has got to (writers differ in
    // the way they run clockwise arcs), its first point dropped when it is
    // the boundary's last.
    static void Join(std::vector<Vertex>& boundary, std::vector<Vertex>& points)
    {
        if (points.empty())
            return;
        if (!boundary.empty()) {
            const Vertex& last = boundary.back();
            auto distance = [&](const Vertex& v) { return std::hypot(v.x - last.x, v.y - last.y); };
            if (distance(points.back()) < distance(points.front()))
                std::reverse(points.begin(), points.end());
            if (distance(points.front()) < 1e-9)
                points.erase(points.begin());
        }
        boundary.insert(boundary.end(), points.begin(), points.end());
    }

    // One edge of a hatch's path from group g, its points in points; answers
    // the group after it.
    size_t Edge(int edge, size_t g, size_t end, std::vector<Vertex>& points)
    {
        std::vector<Vertex> at10, at11;
        std::vector<double> at40, weights;
        double a50 = 0, a51 = 360;
        int ccw = 1, degree = 3, counts97 = 0;
        for (; g < end; ++g) {
            const int code = drawing.Code(g);
            if (code == 72 || code == 92 || code == 75 || code == 330)
                break;
            if (code == 97 && (edge != 4 || ++counts97 > 1))
                break;
            Spend();
            if ((code == 10 || code == 11) && g + 1 < end && drawing.Code(g + 1) == code + 10) {
                (code == 10 ? at10 : at11).push_back({Number(g), Number(g + 1), 0});
                ++g;
            } else if (code == 40) {
                at40.push_back(Number(g));
            } else if (code == 42) {
                weights.push_back(Number(g));
            } else if (code == 50) {
                a50 = Number(g);
            } else if (code == 51) {
                a51 = Number(g);
            } else if (code == 73) {
                ccw = Whole(g);
            } else if (code == 94) {
                degree = Whole(g);
            }
        }
        if (edge == 1 && !at10.empty() && !at11.empty()) {
            points = {at10[0], at11[0]};
        } else if ((edge == 2 || edge == 3) && !at10.empty() && !at40.empty()) {
            // Clockwise arcs keep their angles as 360 less the counter-clockwise ones.
            const double from = ccw != 0 ? a50 : 360 - a50, to = ccw != 0 ? a51 : 360 - a51;
            double sweep = to - from;
            if (ccw != 0 && sweep <= 0)
                sweep += 360;
            if (ccw == 0 && sweep >= 0)
                sweep -= 360;
            double rx = at40[0], ry = at40[0], axis = 0;
            if (edge == 3) {
                if (at11.empty())
                    return g;
                rx = std::hypot(at11[0].x, at11[0].y), ry = rx * at40[0], axis = std::atan2(at11[0].y, at11[0].x);
            }
            points = ArcLocal(at10[0].x, at10[0].y, rx, ry, from * Degree, sweep * Degree, axis);
        } else if (edge == 4 && !at10.empty()) {
            points = SplineFits(degree, at40, at10.size()) ? SplineLocal(degree, at40, at10, weights) : at10;
        }
        return g;
    }

    // An insert: its block at each place of its grid; within a block, its
    // attributes too (at the top they are elements of their own).
    void Insert(size_t index, const Affine& m, int depth)
    {
        const dxf::Entity& entity = drawing.entities[index];
        const GroupSpan span{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup};
        const Fields fields = ReadFields(span);
        const dxf::Block* block = drawing.BlockNamed(fields.name);
        if (block != nullptr) {
            const Affine place = Ocs(entity, m).Of(Affine::Move(fields.x, fields.y)).Of(Affine::Turn(fields.rotation));
            const Affine scale = Affine::Scale(fields.scaleX, fields.scaleY).Of(Affine::Move(-block->baseX, -block->baseY));
            const int columns = std::max(fields.columns, 1), rows = std::max(fields.rows, 1);
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column) {
                    Spend();
                    const Affine copy =
                        place.Of(Affine::Move(column * fields.columnSpacing, row * fields.rowSpacing)).Of(scale);
                    BlockEntities(*block, copy, depth);
                }
        }
        if (depth > 0) {
            for (size_t owned : OwnedEntities(drawing, index))
                if (drawing.Type(drawing.entities[owned]) == "ATTRIB")
                    Entity(owned, m, depth, false);
        } else if (block != nullptr && (fields.columns > 1 || fields.rows > 1)) {
            // A MINSERT's attributes stand at every place of its grid: at the
            // first they are elements of their own, at the others the
            // insert's, moved as its grid moves them.
            const Affine place = Ocs(entity, Affine()).Of(Affine::Turn(fields.rotation));
            const int columns = std::max(fields.columns, 1), rows = std::max(fields.rows, 1);
            const std::vector<size_t> owned = OwnedEntities(drawing, index);
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column) {
                    if (row == 0 && column == 0)
                        continue;
                    const double gx = column * fields.columnSpacing, gy = row * fields.rowSpacing;
                    const Affine copy = m.Of(Affine::Move(place.X(gx, gy), place.Y(gx, gy)));
                    for (size_t attribute : owned)
                        if (drawing.Type(drawing.entities[attribute]) == "ATTRIB")
                            Entity(attribute, copy, depth, false);
                }
        }
    }

    void Block(std::string_view name, const Affine& m, int depth)
    {
        if (const dxf::Block* block = drawing.BlockNamed(name))
            BlockEntities(*block, m, depth);
    }

    void BlockEntities(const dxf::Block& block, const Affine& m, int depth)
    {
        const size_t k = (size_t)(&block - drawing.blocks.data());
        if (depth >= MaxBlockDepth || open[k])
            return;  // a block inserting itself is drawn once
        open[k] = true;
        try {
            for (size_t index : block.entities) {
                const dxf::Entity& entity = drawing.entities[index];
                if (entity.owner >= 0 || drawing.Type(entity) == "ATTDEF")
                    continue;
                const auto layer = drawing.layers.find(drawing.LayerOf(entity));
                if (layer != drawing.layers.end() && (layer->second.frozen || layer->second.off))
                    continue;
                Entity(index, m, depth + 1, false);
            }
        } catch (...) {
            open[k] = false;
            throw;
        }
        open[k] = false;
    }

    // A multileader's leader lines (from its context data: each leader's
    // lines, to its last point and along its dogleg) and its text.
    void MultiLeader(size_t index, const Affine& m, bool own)
    {
        const dxf::Entity& entity = drawing.entities[index];
        bool context = false, leader = false, line = false;
        std::vector<Vertex> vertices;
        Vertex last{0, 0, 0}, dogleg{0, 0, 0};
        double doglegLength = 0;
        bool hasLast = false;
        auto flush = [&]() {
            if (hasLast) {
                vertices.push_back(last);
                if (doglegLength != 0)
                    vertices.push_back({last.x + dogleg.x * doglegLength, last.y + dogleg.y * doglegLength, 0});
            }
            VertexPath(m, vertices, false, GeometryPath::Open);
            vertices.clear();
        };
        std::vector<std::vector<Vertex>> lines;
        for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g) {
            const int code = drawing.Code(g);
            const std::string_view value = Trimmed(drawing.Value(g));
            if (code == 300 || code == 301) {
                context = code == 300;
                continue;
            }
            if (!context)
                continue;
            if (code == 302) {
                leader = true, hasLast = false, doglegLength = 0;
                lines.clear();
            } else if (code == 303 && leader && !line) {
                leader = false;
                for (std::vector<Vertex>& each : lines) {
                    vertices = each;
                    flush();
                }
                if (lines.empty() && hasLast)
                    flush();
            } else if (code == 304 && leader) {
                line = true;
                lines.emplace_back();
            } else if (code == 305 && line) {
                line = false;
            } else if (code == 10 && g + 1 < entity.endGroup && drawing.Code(g + 1) == 20 && leader) {
                const Vertex v{Number(g), Number(g + 1), 0};
                Spend();
                if (line)
                    lines.back().push_back(v);
                else
                    last = v, hasLast = true;
                ++g;
            } else if (code == 11 && g + 1 < entity.endGroup && drawing.Code(g + 1) == 21 && leader && !line) {
                dogleg = {Number(g), Number(g + 1), 0};
                ++g;
            } else if (code == 40 && leader && !line) {
                doglegLength = Number(g);
            }
            (void)value;
        }
        if (!own || !drawing.First(entity, 304))
            return;
        const GroupSpan span{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup};
        const Fields fields = ReadFields(span);
        if (!fields.hasTextX || !fields.hasTextY)
            return;
        TextPlacement placement;
        placement.multiline = true;
        placement.x = fields.textX, placement.y = fields.textY;
        placement.height = fields.textHeight;
        Text(TextOf(placement), m, true, index);
    }

    const Drawing&    drawing;
    const TextCoding& coding;
    PlanGeometry&     out;
    std::vector<bool> open;  // by block: being drawn
    size_t            spent = 0;
};

}  // namespace

std::shared_ptr<PlanGeometry> GeometryOf(const PlanDrawing& plan, const std::vector<Element>& elements)
{
    auto geometry = std::make_shared<PlanGeometry>();
    Shapes shapes(plan.drawing, plan.coding, *geometry);
    for (size_t k = 0; k < elements.size(); ++k) {
        if (k < plan.sources.size())
            shapes.Element(elements[k], plan.sources[k]);
        else
            geometry->BeginElement(elements[k].box);
    }
    return geometry;
}

}  // namespace host::dxf

// The plane's arithmetic that a drawing's geometry needs (DxfShapes): the
// affine maps of blocks and object coordinate systems, and curves as fine
// polylines in their own coordinates: arcs of circles and ellipses, B-splines
// and NURBS evaluated by de Boor's algorithm, curves through fit points. Each
// gives a bounded number of points whatever it is given: 720 segments to an
// arc, 2,000 to a spline, 16 between two fit points.
#ifndef ZARIK_HOST_DXF_CURVES_H
#define ZARIK_HOST_DXF_CURVES_H

#include <cstddef>
#include <vector>

namespace host::dxf {

constexpr double Pi = 3.14159265358979323846;
constexpr double Degree = Pi / 180;

// Whether a double holds value once stored. Not std::isfinite: the 32-bit
// build's x87 unit computes in 80 bits, where a point past a double's range
// (an insert scaled by 1e308) is finite until it is stored, as infinity.
bool Holds(double value);

// A point, and for a polyline's vertex the bulge of the segment after it
// (the tangent of a quarter of the arc's angle, positive counter-clockwise).
struct Vertex {
    double x = 0, y = 0, bulge = 0;
};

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
    static Affine Turn(double degrees);
    static Affine Scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
};

// Segments for an arc of this sweep (radians): 72 to a whole turn.
int ArcSegments(double sweep);

// An arc's points about (cx, cy), radii rx and ry, its axis turned by axis,
// from angle a0 through sweep (radians), its first too.
std::vector<Vertex> ArcLocal(double cx, double cy, double rx, double ry, double a0, double sweep, double axis);
// Whether a B-spline of this degree and knot vector has n control points.
bool SplineFits(int degree, const std::vector<double>& knots, size_t n);
// A B-spline's points (weights: one a control point, or none), if
// SplineFits; empty when a weight makes a point none.
std::vector<Vertex> SplineLocal(int degree, const std::vector<double>& knots, const std::vector<Vertex>& control,
                                const std::vector<double>& weights);
// A curve through two fit points or more (Catmull-Rom).
std::vector<Vertex> Through(const std::vector<Vertex>& fit);

}  // namespace host::dxf

#endif

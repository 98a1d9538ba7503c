/*
 * Turns curves into polylines by sampling: arcs at equal angles, splines and fit curves at equal
 * parameter steps. Each sampler is a pure function that returns points with bulge 0, so its
 * segments are straight. ArcSegments sets how many steps ArcLocal takes, and SplineFits must hold
 * before SplineLocal, which indexes knots and control points without checking them.
 */
#include "scenario/dxf/DxfCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host::dxf {

Affine Affine::Turn(double degrees)
{
    const double cs = std::cos(degrees * Degree), sn = std::sin(degrees * Degree);
    return {cs, -sn, sn, cs, 0, 0};
}

int ArcSegments(double sweep)
{
    // A quarter turn gives 18 segments. A zero sweep still gives 2, so ArcLocal never divides by
    // zero, and the sign of the sweep doesn't matter here.
    return std::clamp((int)std::ceil(std::fabs(sweep) / (2 * Pi) * 72), 2, 720);
}

// A curve through points (Catmull-Rom, 16 segments between two of them).
std::vector<Vertex> Through(const std::vector<Vertex>& fit)
{
    // The list must not be empty: the first point is read unchecked.
    std::vector<Vertex> points{fit[0]};
    for (size_t i = 0; i + 1 < fit.size(); ++i) {
        // At either end the missing neighbour is replaced by the end point itself, so the curve
        // starts and stops on the given points.
        const Vertex& p0 = fit[i == 0 ? 0 : i - 1];
        const Vertex& p1 = fit[i];
        const Vertex& p2 = fit[i + 1];
        const Vertex& p3 = fit[i + 2 < fit.size() ? i + 2 : i + 1];
        for (int s = 1; s <= 16; ++s) {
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
        // The last sample is t1 itself, so rounding cannot push it past the end of the knots.
        const double t = s == samples ? t1 : t0 + (t1 - t0) * (double)s / (double)samples;
        size_t span = p;
        // The span stops at n - 1 even when t is t1, which keeps control[span - p + j] in range.
        while (span + 1 < n && knots[span + 1] <= t)
            ++span;
        for (size_t j = 0; j <= p; ++j) {
            const Vertex& v = control[span - p + j];
            const double w = weights.size() == n ? weights[span - p + j] : 1;
            hx[j] = v.x * w, hy[j] = v.y * w, hw[j] = w;
        }
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                // j runs downward because each step needs the previous round's value at j - 1.
                // Repeated knots make k1 equal k0, and alpha is then 0 instead of a division by
                // zero.
                const size_t i = span - p + j;
                const double k0 = knots[i], k1 = knots[i + p + 1 - r];
                const double alpha = k1 > k0 ? (t - k0) / (k1 - k0) : 0;
                hx[j] = (1 - alpha) * hx[j - 1] + alpha * hx[j];
                hy[j] = (1 - alpha) * hy[j - 1] + alpha * hy[j];
                hw[j] = (1 - alpha) * hw[j - 1] + alpha * hw[j];
            }
        if (hw[p] == 0)
            return {};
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
        const double t = a0 + sweep * i / n, ex = rx * std::cos(t), ey = ry * std::sin(t);
        points.push_back({cx + ex * ca - ey * sa, cy + ex * sa + ey * ca, 0});
    }
    return points;
}

bool Holds(double value)
{
    // NaN fails the comparison too, so it is not held.
    return std::fabs(value) <= std::numeric_limits<double>::max();
}

bool SplineFits(int degree, const std::vector<double>& knots, size_t n)
{
    // The size tests come first: they keep knots[degree] and knots[n] inside the vector.
    return degree >= 1 && degree <= 10 && n > (size_t)degree && knots.size() == n + degree + 1 &&
           std::is_sorted(knots.begin(), knots.end()) && knots[degree] < knots[n];
}

}  // namespace host::dxf

#include "scenario/dxf/DxfHatch.h"

#include <algorithm>
#include <cmath>

namespace host::dxf {

namespace {

// The numbers of an entity's groups, none of them trusted: one that is no
// number is refused as the reader refuses it (DxfError).
struct Numbers {
    const Drawing& drawing;
    const Entity&  entity;

    double Real(size_t g) const
    {
        return Coordinate(GroupSpan{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup}, g);
    }
    int Whole(size_t g) const
    {
        return WholeNumber(GroupSpan{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup}, g);
    }
};

// An edge's points onto the boundary so far: turned round when its end,
// not its start, is where the boundary has got to (writers differ in
// the way they run clockwise arcs), its first point dropped when it is
// the boundary's last.
void Join(std::vector<Vertex>& boundary, std::vector<Vertex>& points)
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

// One edge of a hatch's path from group g (its type read), its points in
// points; answers the group after it.
size_t Edge(const Numbers& numbers, int edge, size_t g, size_t end, std::vector<Vertex>& points)
{
    const Drawing& drawing = numbers.drawing;
    auto Number = [&](size_t at) { return numbers.Real(at); };
    auto Whole = [&](size_t at) { return numbers.Whole(at); };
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

}  // namespace

std::vector<std::vector<Vertex>> HatchBoundaries(const Drawing& drawing, const Entity& entity)
{
    const Numbers numbers{drawing, entity};
    auto Number = [&](size_t g) { return numbers.Real(g); };
    auto Whole = [&](size_t g) { return numbers.Whole(g); };
    std::vector<std::vector<Vertex>> boundaries;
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
                    vertices.push_back({Number(g), Number(g + 1), 0}), ++g;
                else if (code == 42 && !vertices.empty())
                    vertices.back().bulge = Number(g);
            }
            boundaries.push_back(std::move(vertices));  // an area, closed or not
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
            g = Edge(numbers, edge, g, end, points);
            Join(boundary, points);
        }
        boundaries.push_back(std::move(boundary));
    }
    return boundaries;
}

}  // namespace host::dxf

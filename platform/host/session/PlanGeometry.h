// What each element of a plan read from a drawing looks like: its lines as
// polylines and its texts as placements, in plan coordinates, as the
// drawing has them. A plan the scenario lists has none: its elements are
// their boxes. The table is filled once, as the drawing is read, and never
// changed after: an element moved since is drawn translated by its box's
// move (the box it had when read is kept for that).
//
// Everything is held in flat arrays for the whole plan, so that an element
// costs three numbers in the table and the plan's elements themselves
// nothing at all.
#ifndef ZARIK_HOST_PLAN_GEOMETRY_H
#define ZARIK_HOST_PLAN_GEOMETRY_H

#include "util/Box.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One polyline: its points, and how it is drawn.
struct GeometryPath {
    enum Kind : uint8_t {
        Open,    // a line through its points
        Closed,  // the same, back to its first point
        Filled,  // an area (a hatch's boundary), filled lightly behind everything
        Solid,   // an area filled whole in the line's colour (a solid, a trace)
    };
    uint32_t first = 0;  // its first point in PlanGeometry's points
    uint32_t count = 0;
    Kind     kind = Open;
};

// One text as it stands: its reference point, and how the text runs from it.
struct GeometryText {
    enum : uint32_t { OwnText = 0xffffffffu };  // text: the element's own (a case change shows)

    double   x = 0, y = 0;      // the reference point
    double   height = 0;        // the capitals' height
    double   rotation = 0;      // degrees, counter-clockwise
    double   widthFactor = 1;
    double   lineAdvance = 0;   // from one line's baseline to the next (texts of several lines)
    double   wrapWidth = 0;     // lines longer than this are broken between words; 0: never
                                // (fitted texts: the length the text runs)
    uint8_t  fit = 0;           // 0: as it is; 1 (aligned): its height, 2 (fit): its width
                                // made to run wrapWidth along its baseline
    uint8_t  hAlign = 0;        // 0 left, 1 centre, 2 right of the reference point
    uint8_t  vAlign = 0;        // 0 baseline, 1 bottom, 2 middle, 3 top
    uint32_t text = OwnText;    // its first byte in PlanGeometry's texts, in the plan's code page
    uint32_t length = 0;
};

// The geometry of one element as a drawing shows it: spans of the table's
// arrays, and how far the element moved since it was read.
struct ElementShape {
    const GeometryPath* paths = nullptr;
    size_t              pathCount = 0;
    const GeometryText* texts = nullptr;
    size_t              textCount = 0;
    double              dx = 0, dy = 0;  // add to every point
    double              xRead = 0, yRead = 0;  // the box's lower left corner when read
};

class PlanGeometry {
public:
    // Building, element after element in plan order.
    void BeginElement(const Box& box);
    void BeginPath();
    void AddPoint(double x, double y);
    // Ends the path begun; one of fewer than two points is dropped.
    void EndPath(GeometryPath::Kind kind);
    void AddText(GeometryText text, std::string_view characters);  // text.text, text.length are set here
    void AddOwnText(GeometryText text);
    // Drops what the element begun last holds (its geometry was too much,
    // or could not be read): it is drawn as its box.
    void ClearElement();
    size_t PointCount() const { return points.size() / 2; }

    // The element of plan position i (from 0), moved to box; none (no
    // paths, no texts) for an element the table has nothing for.
    ElementShape Shape(size_t i, const Box& box) const;
    bool         Has(size_t i) const;
    size_t       Elements() const { return origins.size(); }
    double       X(uint32_t point) const { return points[2 * (size_t)point]; }
    double       Y(uint32_t point) const { return points[2 * (size_t)point + 1]; }
    std::string_view Characters(const GeometryText& text) const;

private:
    std::vector<double>       points;  // x, y, x, y, ...
    std::vector<GeometryPath> paths;
    std::vector<GeometryText> texts;
    std::string               characters;
    std::vector<Box>          origins;     // by element: its box when read
    std::vector<uint32_t>     pathStart;   // by element, and one past the last
    std::vector<uint32_t>     textStart;
    uint32_t                  pathBegun = 0;  // the first point of the path begun
};

}  // namespace host

#endif

/*
 * Collects the paths and texts of a plan's elements into shared flat arrays and hands out each
 * element's span of them. `pathStart` and `textStart` hold one entry more than `origins`, so
 * element i owns the range from entry i up to entry i + 1. `BeginElement` opens a range, and
 * ending a path or adding a text pushes its end along.
 */
#include "session/PlanGeometry.h"

namespace host {

void PlanGeometry::BeginElement(const Box& box)
{
    // The leading 0 is the first element's start. With three paths in it the table reads 0, 3;
    // beginning a second element makes it 0, 3, 3, and only the last entry then grows.
    if (pathStart.empty()) {
        pathStart.push_back(0);
        textStart.push_back(0);
    }
    origins.push_back(box);
    pathStart.push_back((uint32_t)paths.size());
    textStart.push_back((uint32_t)texts.size());
}

void PlanGeometry::BeginPath()
{
    pathBegun = (uint32_t)(points.size() / 2);
}

void PlanGeometry::AddPoint(double x, double y)
{
    points.push_back(x);
    points.push_back(y);
}

void PlanGeometry::EndPath(GeometryPath::Kind kind)
{
    const uint32_t count = (uint32_t)(points.size() / 2) - pathBegun;
    if (count < 2 || origins.empty()) {
        // Takes the dropped path's points back out, so that they don't count towards `PointCount`.
        points.resize(2 * (size_t)pathBegun);
        return;
    }
    paths.push_back({pathBegun, count, kind});
    pathStart.back() = (uint32_t)paths.size();
}

void PlanGeometry::AddText(GeometryText text, std::string_view added)
{
    if (origins.empty())
        return;
    text.text = (uint32_t)characters.size();
    text.length = (uint32_t)added.size();
    characters.append(added);
    texts.push_back(text);
    textStart.back() = (uint32_t)texts.size();
}

void PlanGeometry::AddOwnText(GeometryText text)
{
    if (origins.empty())
        return;
    text.text = GeometryText::OwnText;
    text.length = 0;
    texts.push_back(text);
    textStart.back() = (uint32_t)texts.size();
}

void PlanGeometry::ClearElement()
{
    if (origins.empty())
        return;
    const size_t last = origins.size() - 1;
    const uint32_t firstPath = pathStart[last], firstText = textStart[last];
    if (firstPath < paths.size())
        points.resize(2 * (size_t)paths[firstPath].first);
    paths.resize(firstPath);
    if (firstText < texts.size()) {
        // Characters are appended in text order, so the first text with its own offset marks where
        // this element's characters begin. An `OwnText` entry has no offset to cut at.
        for (size_t t = firstText; t < texts.size(); ++t)
            if (texts[t].text != GeometryText::OwnText) {
                characters.resize(texts[t].text);
                break;
            }
    }
    texts.resize(firstText);
    pathStart.back() = firstPath;
    textStart.back() = firstText;
}

bool PlanGeometry::Has(size_t i) const
{
    return i < origins.size() && (pathStart[i + 1] > pathStart[i] || textStart[i + 1] > textStart[i]);
}

ElementShape PlanGeometry::Shape(size_t i, const Box& box) const
{
    ElementShape shape;
    if (!Has(i))
        return shape;
    // These pointers reach into the vectors, so adding more geometry may invalidate them.
    shape.paths = paths.data() + pathStart[i];
    shape.pathCount = pathStart[i + 1] - pathStart[i];
    shape.texts = texts.data() + textStart[i];
    shape.textCount = textStart[i + 1] - textStart[i];
    const Box& origin = origins[i];
    shape.xRead = origin.xMin;
    shape.yRead = origin.yMin;
    // A box that isn't finite would spoil every point, so the move then stays 0. Otherwise a box
    // read at xMin 10 and now at 25 gives dx 15.
    if (IsFinite(box) && IsFinite(origin)) {
        shape.dx = box.xMin - origin.xMin;
        shape.dy = box.yMin - origin.yMin;
    }
    return shape;
}

std::string_view PlanGeometry::Characters(const GeometryText& text) const
{
    if (text.text == GeometryText::OwnText || (size_t)text.text + text.length > characters.size())
        return {};
    return std::string_view(characters).substr(text.text, text.length);
}

}  // namespace host

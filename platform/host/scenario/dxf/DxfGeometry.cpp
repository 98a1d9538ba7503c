#include "scenario/dxf/DxfGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

namespace host::dxf {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The x codes of the points that are places, by entity type; the y code is
// the x code plus 10. Other codes in 10..18 of these types are directions
// or sizes (MTEXT's 11, ELLIPSE's 11, XLINE's 11, SPLINE's 12 and 13,
// IMAGE's 11 to 13, MULTILEADER's 11 and 13). A MULTILEADER's places are in
// its context data (from group 300 to 301); its 10 after that is a scale.
const std::vector<int>& PlaceCodes(const std::string& type)
{
    static const std::vector<int> all = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    static const std::map<std::string, std::vector<int>> special = {
        {"MTEXT", {10}},     {"ELLIPSE", {10}}, {"XLINE", {10}},   {"RAY", {10}},
        {"SPLINE", {10, 11}}, {"IMAGE", {10}},   {"WIPEOUT", {10}}, {"INSERT", {10}},
        {"LEADER", {10}},    {"MULTILEADER", {10, 12}},             {"POLYLINE", {}},
        {"SEQEND", {}},      {"VIEWPORT", {}},
    };
    auto found = special.find(type);
    return found == special.end() ? all : found->second;
}

void Include(Box& box, bool& any, double x, double y)
{
    if (!any) {
        box = {x, y, x, y};
        any = true;
        return;
    }
    box.xMin = std::min(box.xMin, x), box.yMin = std::min(box.yMin, y);
    box.xMax = std::max(box.xMax, x), box.yMax = std::max(box.yMax, y);
}

void Include(Box& box, bool& any, const Box& other)
{
    Include(box, any, other.xMin, other.yMin);
    Include(box, any, other.xMax, other.yMax);
}

// The box of a block's entities in the block's own coordinates.
std::optional<Box> BlockBox(const Drawing& drawing, const std::string& block, int depth);

std::optional<Box> PointsBox(const Drawing& drawing, size_t index, const std::string& text, int depth)
{
    const Entity& entity = drawing.entities[index];
    Box box;
    bool any = false;
    if (entity.text) {
        Include(box, any, TextBox(*entity.text, text));
        return box;
    }
    if (entity.insert) {
        const InsertPlacement& insert = *entity.insert;
        Box inner{0, 0, 0, 0};
        if (depth < 8)
            if (std::optional<Box> found = BlockBox(drawing, insert.block, depth + 1))
                inner = *found;
        const double a = insert.rotation * Pi / 180, c = std::cos(a), s = std::sin(a);
        for (double x : {inner.xMin, inner.xMax})
            for (double y : {inner.yMin, inner.yMax}) {
                const double sx = x * insert.scaleX, sy = y * insert.scaleY;
                Include(box, any, insert.x + sx * c - sy * s, insert.y + sx * s + sy * c);
            }
    }
    const double radius = entity.radius.value_or(0);
    for (const PointGroups& point : PlacePoints(drawing, entity)) {
        const double x = Number(drawing, point.x, entity), y = Number(drawing, point.y, entity);
        Include(box, any, x - radius, y - radius);
        Include(box, any, x + radius, y + radius);
    }
    if (entity.type == "MULTILEADER" && !text.empty()) {
        // The text stands at the text location (12) with the text height (41).
        std::optional<std::string_view> x = drawing.First(entity, 12), y = drawing.First(entity, 22);
        std::optional<std::string_view> h = drawing.First(entity, 41);
        if (x && y) {
            TextPlacement placement;
            placement.multiline = true;
            placement.x = std::strtod(std::string(*x).c_str(), nullptr);
            placement.y = std::strtod(std::string(*y).c_str(), nullptr);
            placement.height = h ? std::strtod(std::string(*h).c_str(), nullptr) : 1;
            Include(box, any, TextBox(placement, text));
        }
    }
    for (size_t owned : OwnedEntities(drawing, index))
        if (std::optional<Box> part = PointsBox(drawing, owned, "", depth))
            Include(box, any, *part);
    if (!any)
        return std::nullopt;
    return box;
}

std::optional<Box> BlockBox(const Drawing& drawing, const std::string& block, int depth)
{
    Box box;
    bool any = false;
    auto found = drawing.blockEntities.find(block);
    if (found == drawing.blockEntities.end())
        return std::nullopt;
    for (size_t i : found->second) {
        const Entity& entity = drawing.entities[i];
        if (entity.owner >= 0 || entity.text)
            continue;
        if (std::optional<Box> part = PointsBox(drawing, i, "", depth))
            Include(box, any, *part);
    }
    if (!any)
        return std::nullopt;
    return box;
}

}  // namespace

double Number(const Drawing& drawing, size_t group, const Entity& entity)
{
    const std::string text(drawing.Value(drawing.groups[group]));
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value))
        throw DxfError("entity " + (entity.handle.empty() ? std::string("without a handle") : entity.handle) +
                       " (" + entity.type + "): line " + std::to_string(drawing.groups[group].line + 2) + ": \"" +
                       text.substr(0, 40) + "\" is not a coordinate");
    return value;
}

std::vector<PointGroups> PlacePoints(const Drawing& drawing, const Entity& entity)
{
    const std::vector<int>& codes = PlaceCodes(entity.type);
    std::vector<PointGroups> points;
    // A HATCH's first 10 is its elevation point, no place.
    bool skipFirst = entity.type == "HATCH";
    const bool contextOnly = entity.type == "MULTILEADER";
    bool inContext = false;
    for (size_t g = entity.firstGroup + 1; g + 1 < entity.endGroup; ++g) {
        const int code = drawing.groups[g].code;
        if (contextOnly && (code == 300 || code == 301))
            inContext = code == 300;
        if (contextOnly && !inContext)
            continue;
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            continue;
        if (drawing.groups[g + 1].code != code + 10)
            continue;  // a lone x is no point
        if (skipFirst && code == 10) {
            skipFirst = false;
            continue;
        }
        points.push_back({g, g + 1});
    }
    return points;
}

std::optional<Box> EntityBox(const Drawing& drawing, size_t entity, const std::string& text)
{
    return PointsBox(drawing, entity, text, 0);
}

Box TextBox(const TextPlacement& text, const std::string& plain)
{
    const double height = text.height > 0 ? text.height : 2.5;
    size_t lines = 1, longest = 0, current = 0;
    for (char c : plain) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    const double advance = CharacterAdvance * height * (text.widthFactor > 0 ? text.widthFactor : 1);
    double width = (double)longest * advance;
    double x0 = 0, y0 = 0, total = height;
    double refX = text.x, refY = text.y, rotation = text.rotation;
    if (text.multiline) {
        if (text.width > 0)
            width = text.width;
        total = height * (1 + (double)(lines - 1) * MTextLineSpacing * text.lineSpacing);
        const int attachment = text.attachment >= 1 && text.attachment <= 9 ? text.attachment : 1;
        const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
        x0 = -width * column / 2;
        y0 = row == 0 ? -total : row == 1 ? -total / 2 : 0;
    } else if (text.hJustify != 0 || text.vJustify != 0) {
        refX = text.alignX, refY = text.alignY;
        if (text.hJustify == 3 || text.hJustify == 5) {
            // Aligned and fit texts run from the insertion point to the alignment point.
            refX = text.x, refY = text.y;
            width = std::hypot(text.alignX - text.x, text.alignY - text.y);
            rotation = std::atan2(text.alignY - text.y, text.alignX - text.x) * 180 / Pi;
        } else {
            x0 = text.hJustify == 1 || text.hJustify == 4 ? -width / 2 : text.hJustify == 2 ? -width : 0;
            y0 = text.hJustify == 4 || text.vJustify == 2 ? -height / 2 : text.vJustify == 3 ? -height : 0;
        }
    }
    const double a = rotation * Pi / 180, c = std::cos(a), s = std::sin(a);
    Box box;
    bool any = false;
    for (double x : {x0, x0 + width})
        for (double y : {y0, y0 + total})
            Include(box, any, refX + x * c - y * s, refY + x * s + y * c);
    return box;
}

std::vector<size_t> OwnedEntities(const Drawing& drawing, size_t entity)
{
    std::vector<size_t> owned;
    for (size_t i = entity + 1; i < drawing.entities.size() && drawing.entities[i].owner == (int)entity; ++i)
        owned.push_back(i);
    return owned;
}

}  // namespace host::dxf

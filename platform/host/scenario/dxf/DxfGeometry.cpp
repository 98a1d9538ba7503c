#include "scenario/dxf/DxfGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace host::dxf {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The x codes of the points that are places, by entity type; the y code is
// the x code plus 10. Other codes in 10..18 of these types are directions
// or sizes (MTEXT's 11, ELLIPSE's 11, XLINE's 11, SPLINE's 12 and 13,
// IMAGE's 11 to 13, MULTILEADER's 11 and 13, TOLERANCE's 11, a HATCH's
// spline edges' tangents, 12 and 13, and its ellipse edges' axes, the 11 of
// an edge of type 3). A MULTILEADER's places are in its context data (from
// group 300 to 301); its 10 after that is a scale. After a 101 an embedded
// object's groups follow (below).
// A TEXT's or ATTRIB's 11 is a place only when it is justified (72 or its
// vertical justification not 0): CAD programs ignore it otherwise.
const std::vector<int>& PlaceCodes(std::string_view type, const Fields& fields)
{
    static const std::vector<int> all = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    static const std::vector<int> first = {10}, both = {10, 11};
    if (type == "TEXT" || type == "ATTRIB")
        return fields.hJustify != 0 || fields.vJustify != 0 ? both : first;
    static const std::map<std::string_view, std::vector<int>> special = {
        {"MTEXT", {10}},     {"ELLIPSE", {10}}, {"XLINE", {10}},   {"RAY", {10}},
        {"SPLINE", {10, 11}}, {"IMAGE", {10}},   {"WIPEOUT", {10}}, {"INSERT", {10}},
        {"LEADER", {10}},    {"MULTILEADER", {10, 12}},             {"POLYLINE", {}},
        {"TOLERANCE", {10}}, {"HATCH", {10, 11}},
        {"SEQEND", {}},      {"VIEWPORT", {}},
    };
    auto found = special.find(type);
    return found == special.end() ? all : found->second;
}

// The smallest box around the points added; a point no double holds makes
// the whole box non-finite (std::min and std::max would drop a NaN).
class BoxBuilder {
public:
    void Add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            overflow = true;
        if (!any) {
            box = {x, y, x, y};
            any = true;
            return;
        }
        box.xMin = std::min(box.xMin, x), box.yMin = std::min(box.yMin, y);
        box.xMax = std::max(box.xMax, x), box.yMax = std::max(box.yMax, y);
    }
    void Add(const Box& other)
    {
        Add(other.xMin, other.yMin);
        Add(other.xMax, other.yMax);
    }
    void Add(const std::optional<Box>& other)
    {
        if (other)
            Add(*other);
    }
    std::optional<Box> Result() const
    {
        if (!any)
            return std::nullopt;
        if (overflow) {
            const double inf = std::numeric_limits<double>::infinity();
            return Box{-inf, -inf, inf, inf};
        }
        return box;
    }

private:
    Box  box;
    bool any = false, overflow = false;
};

GroupSpan SpanOf(const Drawing& drawing, const Entity& entity)
{
    return GroupSpan{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup};
}

// An insert's box: its block's extent (none: an empty or unknown block,
// the base point alone) from the block's base point, scaled, turned about
// the insertion point and placed there; for a MINSERT the same at the
// grid's four corners (its rows and columns are turned with it, not
// scaled), which bound every copy between them, whatever the counts say.
void AddInsert(BoxBuilder& box, const Fields& insert, const Block* block, const std::optional<Box>& extent)
{
    const double baseX = block != nullptr ? block->baseX : 0, baseY = block != nullptr ? block->baseY : 0;
    const Box inner = extent ? *extent : Box{baseX, baseY, baseX, baseY};
    const double a = insert.rotation * Pi / 180, c = std::cos(a), s = std::sin(a);
    const double columns = insert.columns > 1 ? (double)(insert.columns - 1) : 0;
    const double rows = insert.rows > 1 ? (double)(insert.rows - 1) : 0;
    for (double x : {inner.xMin, inner.xMax})
        for (double y : {inner.yMin, inner.yMax})
            for (double gridX : {0.0, columns * insert.columnSpacing})
                for (double gridY : {0.0, rows * insert.rowSpacing}) {
                    const double lx = (x - baseX) * insert.scaleX + gridX, ly = (y - baseY) * insert.scaleY + gridY;
                    box.Add(insert.x + lx * c - ly * s, insert.y + lx * s + ly * c);
                }
}

}  // namespace

bool IsText(std::string_view type)
{
    return type == "TEXT" || type == "ATTRIB" || type == "MTEXT";
}

TextPlacement PlacementOf(std::string_view type, const Fields& fields)
{
    TextPlacement text;
    text.x = fields.x, text.y = fields.y;
    text.height = fields.height;
    text.rotation = fields.rotation;
    if (type == "MTEXT") {
        text.multiline = true;
        text.width = fields.width;
        text.attachment = fields.attachment;
        text.lineSpacing = fields.lineSpacing > 0 ? fields.lineSpacing : 1;
        // The direction, when there is one, turns the text; not its 50.
        if (fields.directionX != 0 || fields.directionY != 0)
            text.rotation = std::atan2(fields.directionY, fields.directionX) * 180.0 / Pi;
        return text;
    }
    text.alignX = fields.hasAlignX ? fields.alignX : fields.x;
    text.alignY = fields.hasAlignY ? fields.alignY : fields.y;
    text.widthFactor = fields.widthFactor;
    text.hJustify = fields.hJustify, text.vJustify = fields.vJustify;
    return text;
}

std::vector<PointGroups> PlacePoints(const Drawing& drawing, const Entity& entity)
{
    const std::string_view type = drawing.Type(entity);
    const std::vector<int>& codes = PlaceCodes(type, ReadFields(SpanOf(drawing, entity)));
    std::vector<PointGroups> points;
    // A HATCH's first 10 is its elevation point, no place.
    const bool hatch = type == "HATCH";
    bool skipFirst = hatch;
    const bool contextOnly = type == "MULTILEADER";
    bool inContext = false;
    std::string_view edge;  // a HATCH's edge type, its last 72
    bool embedded = false;  // after a 101: an embedded object's groups
    for (size_t g = entity.firstGroup + 1; g + 1 < entity.endGroup; ++g) {
        const int code = drawing.Code(g);
        if (contextOnly && (code == 300 || code == 301))
            inContext = code == 300;
        if (contextOnly && !inContext)
            continue;
        if (hatch && code == 72)
            edge = Trimmed(drawing.Value(g));
        if (code == 101)
            embedded = true;
        if (embedded) {
            // An embedded object: an MTEXT's holds its direction (10) and its
            // insertion point again (11); an ATTRIB's MTEXT its insertion
            // point (10) and its direction (11).
            if (code != (type == "MTEXT" ? 11 : 10) || drawing.Code(g + 1) != code + 10)
                continue;
            points.push_back({g, g + 1});
            continue;
        }
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            continue;
        if (hatch && code == 11 && edge == "3")
            continue;  // an ellipse edge's major axis, from its centre
        if (drawing.Code(g + 1) != code + 10)
            continue;  // a lone x is no point
        if (skipFirst && code == 10) {
            skipFirst = false;
            continue;
        }
        points.push_back({g, g + 1});
    }
    return points;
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
    BoxBuilder box;
    for (double x : {x0, x0 + width})
        for (double y : {y0, y0 + total})
            box.Add(refX + x * c - y * s, refY + x * s + y * c);
    return *box.Result();
}

std::vector<size_t> OwnedEntities(const Drawing& drawing, size_t entity)
{
    std::vector<size_t> owned;
    for (size_t i = entity + 1; i < drawing.entities.size() && drawing.entities[i].owner == (int)entity; ++i)
        owned.push_back(i);
    return owned;
}

Extents::Extents(const Drawing& drawing)
    : drawing(drawing), states(drawing.blocks.size(), State::Unseen), extents(drawing.blocks.size()),
      cycled(drawing.blocks.size(), false)
{
}

std::optional<Box> Extents::EntityBox(size_t entity, const std::string& text)
{
    const Entity& e = drawing.entities[entity];
    if (drawing.Type(e) == "INSERT")
        if (const Block* block = drawing.BlockNamed(ReadFields(SpanOf(drawing, e)).name))
            Resolve((size_t)(block - drawing.blocks.data()));
    return LocalBox(entity, text, false);
}

// Each block's extent in post-order, on a stack of its own rather than the
// call stack, so that a chain of blocks nested a million deep is as safe
// as a shallow one. An insert met while its block is still open is the
// block inserting itself.
void Extents::Resolve(size_t start)
{
    if (states[start] != State::Unseen)
        return;
    struct Frame {
        size_t     block;
        size_t     next = 0;  // the block's next entity
        BoxBuilder box;
    };
    std::vector<Frame> stack;
    stack.push_back({start, 0, {}});
    states[start] = State::Open;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Block& block = drawing.blocks[top.block];
        if (top.next == block.entities.size()) {
            extents[top.block] = top.box.Result();
            states[top.block] = State::Done;
            stack.pop_back();
            continue;
        }
        const size_t index = block.entities[top.next];
        const Entity& entity = drawing.entities[index];
        const std::string_view type = drawing.Type(entity);
        // A block's texts and what its entities own count through their owners.
        if (entity.owner >= 0 || IsText(type)) {
            ++top.next;
            continue;
        }
        if (type == "INSERT") {
            if (const Block* inner = drawing.BlockNamed(ReadFields(SpanOf(drawing, entity)).name)) {
                const size_t k = (size_t)(inner - drawing.blocks.data());
                if (states[k] == State::Unseen) {
                    states[k] = State::Open;
                    stack.push_back({k, 0, {}});  // top is not used again before this block is done
                    continue;
                }
                if (states[k] == State::Open && !cycled[k]) {
                    cycled[k] = true;
                    selfInserting.push_back(inner->name);
                }
            }
        }
        const std::optional<Box> part = LocalBox(index, "", false);
        Frame& frame = stack.back();
        frame.box.Add(part);
        ++frame.next;
    }
}

std::optional<Box> Extents::LocalBox(size_t index, const std::string& text, bool pointsOnly)
{
    const Entity& entity = drawing.entities[index];
    const GroupSpan span = SpanOf(drawing, entity);
    const std::string_view type = span.Type();
    const Fields fields = ReadFields(span);
    BoxBuilder box;
    // Every point a move of the element translates stands in its box (a
    // text's points besides its estimated rectangle, what it owns), so
    // that a move the box takes keeps them finite too.
    if (!pointsOnly && IsText(type))
        box.Add(TextBox(PlacementOf(type, fields), text));
    if (type == "INSERT") {
        const Block* block = drawing.BlockNamed(fields.name);
        std::optional<Box> extent;
        if (block != nullptr) {
            const size_t k = (size_t)(block - drawing.blocks.data());
            if (states[k] == State::Done)
                extent = extents[k];  // else: open, the block inserting itself, counted as its base point
        }
        AddInsert(box, fields, block, extent);
    }
    const double radius = fields.radius;
    for (const PointGroups& point : PlacePoints(drawing, entity)) {
        const double x = Coordinate(span, point.x), y = Coordinate(span, point.y);
        box.Add(x - radius, y - radius);
        box.Add(x + radius, y + radius);
    }
    if (type == "MULTILEADER" && !text.empty() && fields.hasTextX && fields.hasTextY) {
        // The text stands at the text location (12) with the text height (41).
        TextPlacement placement;
        placement.multiline = true;
        placement.x = fields.textX;
        placement.y = fields.textY;
        placement.height = fields.textHeight;
        box.Add(TextBox(placement, text));
    }
    for (size_t owned : OwnedEntities(drawing, index))
        box.Add(LocalBox(owned, "", true));
    return box.Result();
}

}  // namespace host::dxf

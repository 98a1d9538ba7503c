#include "scenario/dxf/DxfWriteBack.h"

#include "util/NumberText.h"
#include "scenario/dxf/DxfGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace host::dxf {

namespace {

// An MTEXT's chunks are at most this many bytes, as the format writes them.
constexpr size_t ChunkBytes = 250;

// A value's line end: the drawing's, but a value that ends in a CR is given
// one more, since a CR before the line end is read as part of it.
std::string EndOf(const std::string& value, std::string_view ending)
{
    if (!value.empty() && value.back() == '\r' && (ending.empty() || ending.front() != '\r'))
        return "\r" + std::string(ending);
    return std::string(ending);
}

class Patch {
public:
    explicit Patch(const Drawing& drawing) : drawing(drawing) {}

    // The value of the group replaced.
    void Value(size_t group, const std::string& value)
    {
        const size_t line = 2 * group + 1;
        lines.emplace_back(line, value + EndOf(value, drawing.LineEnding(line)));
    }

    // Both lines of the group replaced by text (nothing: the group removed).
    void Group(size_t group, const std::string& text)
    {
        lines.emplace_back(2 * group, text);
        lines.emplace_back(2 * group + 1, "");
    }

    // The group's code line as written, with its line end, for a new group
    // of the same code.
    std::string CodeLine(size_t group) const
    {
        return std::string(drawing.Line(2 * group)) + std::string(drawing.LineEnding(2 * group));
    }

    // The lines in the file's order, the last replacement of each.
    DrawingChanges Changes()
    {
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<size_t, std::string>> last;
        for (size_t k = 0; k < lines.size(); ++k)
            if (k + 1 == lines.size() || lines[k + 1].first != lines[k].first)
                last.push_back(std::move(lines[k]));
        return DrawingChanges(drawing, std::move(last));
    }

private:
    const Drawing&                              drawing;
    std::vector<std::pair<size_t, std::string>> lines;  // line -> its bytes, line end included, as replaced
};

// An MTEXT's new value, in chunks (3 groups) and the last (its last 1
// group), as it was read: every chunk, then the last. No chunk splits a
// character of the drawing's encoding nor a caret and its character
// (ChunkEnd).
void PatchMText(Patch& patch, const Drawing& drawing, const Entity& entity, const std::string& value,
                const TextCoding& coding)
{
    std::vector<size_t> chunks;
    std::optional<size_t> one;
    for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g) {
        if (drawing.Code(g) == 3)
            chunks.push_back(g);
        else if (drawing.Code(g) == 1)
            one = g;
    }
    std::vector<size_t> parts = chunks;
    if (one)
        parts.push_back(*one);
    if (parts.empty())
        return;
    // A value of the old length (a case change) goes back into the groups
    // as they were cut, whatever size the writer gave them, so that only
    // their values change; unless a cut would fall where no chunk may end.
    size_t length = 0;
    bool whole = true;
    for (size_t g : parts) {
        const size_t size = drawing.Value(g).size();
        if (size != 0 && length + size < value.size())
            whole = whole && ChunkEnd(value, length, size, coding) == length + size;
        length += size;
    }
    if (length == value.size() && whole) {
        size_t at = 0;
        for (size_t g : parts) {
            const size_t size = drawing.Value(g).size();
            patch.Value(g, value.substr(at, size));
            at += size;
        }
        return;
    }
    // Otherwise written anew in chunks of 250 bytes, in place of the run of
    // chunks that ends with the last group; any chunk elsewhere is left
    // empty. No group moves past
    // another, so no two groups become neighbours that were not.
    const size_t last = parts.back();
    size_t run = last;
    while (run > entity.firstGroup + 1 && drawing.Code(run - 1) == 3)
        --run;
    const std::string chunkCode =
        drawing.Code(run) == 3 ? patch.CodeLine(run) : "  3" + std::string(drawing.LineEnding(2 * last));
    const std::string ending(drawing.LineEnding(2 * last + 1));
    std::string text;
    size_t at = 0;
    while (value.size() - at > ChunkBytes) {
        const size_t end = ChunkEnd(value, at, ChunkBytes, coding);
        const std::string chunk = value.substr(at, end - at);
        text += chunkCode + chunk + EndOf(chunk, ending);
        at = end;
    }
    const std::string rest = value.substr(at);
    text += patch.CodeLine(last) + rest + EndOf(rest, ending);
    for (size_t g = run; g <= last; ++g)
        patch.Group(g, g == run ? text : "");
    for (size_t g : chunks)
        if (g < run || g > last)
            patch.Value(g, "");
}

void PatchText(Patch& patch, const PlanDrawing& plan, size_t textEntity, const std::string& changed)
{
    const Drawing& drawing = plan.drawing;
    const Entity& entity = drawing.entities[textEntity];
    const std::string_view type = drawing.Type(entity);
    const std::string value = EncodeText(EntityText(drawing, textEntity, plan.coding), changed);
    if (type == "MTEXT") {
        PatchMText(patch, drawing, entity, value, plan.coding);
        return;
    }
    if (std::optional<size_t> group = drawing.FirstGroup(entity, type == "MULTILEADER" ? 304 : 1))
        patch.Value(*group, value);
}

void PatchMove(Patch& patch, const Drawing& drawing, size_t index, double dx, double dy)
{
    const Entity& entity = drawing.entities[index];
    const GroupSpan span{drawing.bytes, &drawing.groups, entity.firstGroup, entity.endGroup};
    for (const PointGroups& point : PlacePoints(drawing, entity)) {
        if (dx != 0)
            patch.Value(point.x, NumberText(Coordinate(span, point.x) + dx));
        if (dy != 0)
            patch.Value(point.y, NumberText(Coordinate(span, point.y) + dy));
    }
}

// Finds an element's source and its state before the run: by its place in
// the plan, which the host keeps, checked by id; by id when that fails.
class Sources {
public:
    Sources(const PlanDrawing& plan, const std::vector<Element>& before) : plan(plan), before(before) {}

    const Element* Before(const Element& now, size_t k)
    {
        if (k < before.size() && before[k].id == now.id)
            return &before[k];
        if (beforeById.empty())
            for (const Element& element : before)
                beforeById.emplace(element.id, &element);
        const auto found = beforeById.find(now.id);
        return found == beforeById.end() ? nullptr : found->second;
    }

    const ElementSource* Of(const Element& now)
    {
        const size_t k = (size_t)now.index - 1;
        if (now.index >= 1 && k < plan.sources.size() && ElementId(plan.drawing, plan.sources[k].entity) == now.id)
            return &plan.sources[k];
        if (sourceById.empty())
            for (const ElementSource& source : plan.sources)
                sourceById.emplace(ElementId(plan.drawing, source.entity), &source);
        const auto found = sourceById.find(now.id);
        return found == sourceById.end() ? nullptr : found->second;
    }

private:
    const PlanDrawing&                                         plan;
    const std::vector<Element>&                                before;
    std::unordered_map<std::string, const Element*>            beforeById;
    std::unordered_map<std::string, const ElementSource*>      sourceById;
};

}  // namespace

void DrawingChanges::Write(std::ostream& out) const
{
    const std::string& bytes = drawing->bytes;
    size_t from = 0;
    for (const auto& [line, text] : lines) {
        const size_t start = drawing->LineStart(line);
        out.write(bytes.data() + from, (std::streamsize)(start - from));
        out.write(text.data(), (std::streamsize)text.size());
        from = drawing->LineStart(line + 1);
    }
    out.write(bytes.data() + from, (std::streamsize)(bytes.size() - from));
}

std::string DrawingChanges::Text() const
{
    std::ostringstream out;
    Write(out);
    return std::move(out).str();
}

std::string WrittenBack(const PlanDrawing& plan, const std::vector<Element>& before, const std::vector<Element>& after)
{
    return ChangesOf(plan, before, after).Text();
}

DrawingChanges ChangesOf(const PlanDrawing& plan, const std::vector<Element>& before, const std::vector<Element>& after)
{
    const Drawing& drawing = plan.drawing;
    Sources sources(plan, before);
    Patch patch(drawing);
    // Each entity's move, the sum of the moves of the elements that carry it
    // (an attribute moved on its own and with its insert moves by both), in
    // the order they were made.
    struct Move {
        size_t entity;
        double dx, dy;
    };
    std::vector<Move> moves;
    for (size_t k = 0; k < after.size(); ++k) {
        const Element& now = after[k];
        const Element* old = sources.Before(now, k);
        if (old == nullptr)
            continue;
        const bool textChanged = now.text && now.text != old->text;
        const double dx = now.box.xMin - old->box.xMin, dy = now.box.yMin - old->box.yMin;
        const bool moved = std::isfinite(dx) && std::isfinite(dy) && (dx != 0 || dy != 0);
        if (!textChanged && !moved)
            continue;
        const ElementSource* source = sources.Of(now);
        if (source == nullptr)
            continue;
        if (textChanged && source->textEntity != NoEntity)
            PatchText(patch, plan, source->textEntity, *now.text);
        if (!moved)
            continue;
        std::vector<size_t> carried = OwnedEntities(drawing, source->entity);
        carried.push_back(source->entity);
        if (source->textEntity != NoEntity && source->textEntity != source->entity)
            carried.push_back(source->textEntity);
        for (size_t entity : carried)
            moves.push_back({entity, dx, dy});
    }
    std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.entity < b.entity; });
    for (size_t k = 0; k < moves.size();) {
        double dx = 0, dy = 0;
        const size_t entity = moves[k].entity;
        for (; k < moves.size() && moves[k].entity == entity; ++k)
            dx += moves[k].dx, dy += moves[k].dy;
        PatchMove(patch, drawing, entity, dx, dy);
    }
    return patch.Changes();
}

}  // namespace host::dxf

#include "scenario/dxf/DxfWriteBack.h"

#include "util/NumberText.h"
#include "scenario/dxf/DxfGeometry.h"

#include <map>
#include <unordered_map>

namespace host::dxf {

namespace {

// An MTEXT's chunks are at most this many bytes, as the format writes them.
constexpr size_t ChunkBytes = 250;

class Patch {
public:
    explicit Patch(const Drawing& drawing) : drawing(drawing) {}

    // The value of the group replaced.
    void Value(size_t group, const std::string& value)
    {
        const size_t line = drawing.groups[group].line + 1;
        replaced[line] = value + Ending(line);
    }

    // Both lines of the group replaced by text (nothing: the group removed).
    void Group(size_t group, const std::string& text)
    {
        const size_t line = drawing.groups[group].line;
        replaced[line] = text;
        replaced[line + 1] = "";
    }

    // The group's code line as written, with its line end, for a new group
    // of the same code.
    std::string CodeLine(size_t group) const
    {
        const size_t line = drawing.groups[group].line;
        return std::string(drawing.Line(line)) + Ending(line);
    }
    std::string Ending(size_t line) const
    {
        const size_t end = drawing.lineStarts[line + 1];
        const size_t content = drawing.lineStarts[line] + drawing.Line(line).size();
        return drawing.bytes.substr(content, end - content);
    }

    std::string Apply() const
    {
        std::string out;
        out.reserve(drawing.bytes.size() + 1024);
        size_t from = 0;
        for (const auto& [line, text] : replaced) {
            out.append(drawing.bytes, from, drawing.lineStarts[line] - from);
            out += text;
            from = drawing.lineStarts[line + 1];
        }
        out.append(drawing.bytes, from, std::string::npos);
        return out;
    }

private:
    const Drawing&                drawing;
    std::map<size_t, std::string> replaced;  // line -> its bytes, line end included
};

// An MTEXT's new value, in chunks (3 groups) and the last (the 1 group), in
// place of its old chunks; no chunk splits a character (ChunkEnd).
void PatchMText(Patch& patch, const Drawing& drawing, const Entity& entity, const std::string& value,
                const TextCoding& coding)
{
    std::vector<size_t> groups;
    for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g)
        if (drawing.groups[g].code == 3 || drawing.groups[g].code == 1)
            groups.push_back(g);
    if (groups.empty())
        return;
    size_t last = groups.back();
    for (size_t g : groups)
        if (drawing.groups[g].code == 1)
            last = g;
    const std::string chunkCode = drawing.groups[groups.front()].code == 3 ? patch.CodeLine(groups.front()) : "  3\n";
    const std::string ending = patch.Ending(drawing.groups[last].line + 1);
    std::string text;
    size_t at = 0;
    while (value.size() - at > ChunkBytes) {
        const size_t end = ChunkEnd(value, at, ChunkBytes, coding);
        text += chunkCode + value.substr(at, end - at) + ending;
        at = end;
    }
    text += patch.CodeLine(last) + value.substr(at) + ending;
    for (size_t g : groups)
        patch.Group(g, g == groups.front() ? text : "");
}

void PatchText(Patch& patch, const PlanDrawing& plan, const ElementSource& source, const std::string& changed)
{
    const Drawing& drawing = plan.drawing;
    const Entity& entity = drawing.entities[*source.textEntity];
    const std::string value = EncodeText(source.text, changed);
    if (entity.type == "MTEXT") {
        PatchMText(patch, drawing, entity, value, plan.coding);
        return;
    }
    const int code = entity.type == "MULTILEADER" ? 304 : 1;
    for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g)
        if (drawing.groups[g].code == code) {
            patch.Value(g, value);
            return;
        }
}

void PatchMove(Patch& patch, const PlanDrawing& plan, const ElementSource& source, double dx, double dy)
{
    const Drawing& drawing = plan.drawing;
    for (size_t index : source.moved) {
        const Entity& entity = drawing.entities[index];
        for (const PointGroups& point : PlacePoints(drawing, entity)) {
            if (dx != 0)
                patch.Value(point.x, NumberText(Number(drawing, point.x, entity) + dx));
            if (dy != 0)
                patch.Value(point.y, NumberText(Number(drawing, point.y, entity) + dy));
        }
    }
}

}  // namespace

std::string WrittenBack(const PlanDrawing& plan, const std::vector<Element>& before, const std::vector<Element>& after)
{
    std::unordered_map<std::string, const Element*> was;
    for (const Element& element : before)
        was.emplace(element.id, &element);
    Patch patch(plan.drawing);
    for (const Element& now : after) {
        const auto old = was.find(now.id);
        const auto source = plan.sources.find(now.id);
        if (old == was.end() || source == plan.sources.end())
            continue;
        if (source->second.textEntity && now.text && now.text != old->second->text)
            PatchText(patch, plan, source->second, *now.text);
        const double dx = now.box.xMin - old->second->box.xMin, dy = now.box.yMin - old->second->box.yMin;
        if (dx != 0 || dy != 0)
            PatchMove(patch, plan, source->second, dx, dy);
    }
    return patch.Apply();
}

}  // namespace host::dxf

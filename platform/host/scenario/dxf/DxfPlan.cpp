#include "scenario/dxf/DxfPlan.h"

#include "HostRecords.h"
#include "scenario/dxf/DxfGeometry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace host::dxf {

namespace {

// The host's element type for each entity type it places; any other entity
// is kept as an element of no type (API_ZombieElemID), not editable.
const std::map<std::string, Int32>& TypesOfEntities()
{
    static const std::map<std::string, Int32> types = {
        {"TEXT", API_TextID},        {"MTEXT", API_TextID},      {"LEADER", API_LabelID},
        {"MULTILEADER", API_LabelID}, {"DIMENSION", API_LabelID}, {"TOLERANCE", API_LabelID},
        {"LINE", API_LineID},        {"LWPOLYLINE", API_LineID},  {"POLYLINE", API_LineID},
        {"ARC", API_LineID},         {"CIRCLE", API_LineID},      {"ELLIPSE", API_LineID},
        {"SPLINE", API_LineID},      {"POINT", API_LineID},       {"XLINE", API_LineID},
        {"RAY", API_LineID},         {"INSERT", API_ObjectID},    {"HATCH", API_HatchID},
        {"SOLID", API_HatchID},      {"TRACE", API_HatchID},      {"3DFACE", API_HatchID},
        {"WIPEOUT", API_HatchID},
    };
    return types;
}

constexpr Int32 DimensionLabelKind = FourCC("DIMS");

// An MTEXT's value: its 3 groups and then its 1, in order.
std::string MTextValue(const Drawing& drawing, const Entity& entity)
{
    std::string chunks, last;
    for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g) {
        if (drawing.groups[g].code == 3)
            chunks += drawing.Value(drawing.groups[g]);
        else if (drawing.groups[g].code == 1)
            last = std::string(drawing.Value(drawing.groups[g]));
    }
    return chunks + last;
}

std::string EntityName(const Entity& entity)
{
    return "entity " + (entity.handle.empty() ? std::string("without a handle") : entity.handle) + " (" +
           entity.type + ")";
}

std::string Counted(size_t count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::shared_ptr<PlanDrawing> LoadPlanDrawing(const std::string& path, const std::string& shown)
{
    auto plan = std::make_shared<PlanDrawing>();
    plan->drawing = ReadDrawing(path, shown);
    const Drawing& drawing = plan->drawing;
    const bool utf8 = drawing.Utf8();
    std::string codePageNote;
    plan->coding = DrawingCoding(utf8, drawing.codePage, &codePageNote);
    const TextCoding& coding = plan->coding;

    std::unordered_map<std::string, size_t> byHandle;
    for (size_t i = 0; i < drawing.entities.size(); ++i)
        if (!drawing.entities[i].handle.empty())
            byHandle.emplace(drawing.entities[i].handle, i);
    // A leader's annotation is part of its label, not an element of its own.
    std::map<size_t, size_t> annotationOf;  // MTEXT -> its LEADER
    std::map<size_t, size_t> annotationFor;  // LEADER -> its MTEXT
    for (size_t i = 0; i < drawing.entities.size(); ++i) {
        const Entity& entity = drawing.entities[i];
        if (entity.type != "LEADER" || !entity.block.empty())
            continue;
        if (std::optional<std::string_view> handle = drawing.First(entity, 340)) {
            auto found = byHandle.find(std::string(*handle));
            if (found != byHandle.end() && drawing.entities[found->second].text &&
                annotationOf.emplace(found->second, i).second)
                annotationFor.emplace(i, found->second);
        }
    }

    size_t hidden = 0, locked = 0, paper = 0, unmapped = 0;
    std::map<std::string, std::vector<std::string>> unknown;  // type -> ids
    std::map<Int32, size_t> counts;
    std::set<std::string> ids;
    for (size_t i = 0; i < drawing.entities.size(); ++i) {
        const Entity& entity = drawing.entities[i];
        if (!entity.block.empty() || entity.owner >= 0 || annotationOf.count(i) != 0)
            continue;
        if (entity.paperSpace) {
            ++paper;
            continue;
        }
        const auto layer = drawing.layers.find(entity.layer);
        if (layer != drawing.layers.end() && (layer->second.frozen || layer->second.off)) {
            ++hidden;
            continue;
        }
        Element element;
        element.id = entity.handle.empty() ? "line-" + std::to_string(drawing.groups[entity.firstGroup].line + 1)
                                           : entity.handle;
        if (!ids.insert(element.id).second)
            throw DxfError(EntityName(entity) + ": line " + std::to_string(drawing.groups[entity.firstGroup].line + 1) +
                           ": its handle is another entity's too");
        // Scenarios name layers in UTF-8.
        element.layer = coding.utf8 ? entity.layer : ShownText(entity.layer, coding.page);
        ElementSource source;
        source.entity = i;
        source.moved.push_back(i);
        for (size_t owned : OwnedEntities(drawing, i))
            source.moved.push_back(owned);

        const auto type = TypesOfEntities().find(entity.type);
        element.typeID = type == TypesOfEntities().end() ? API_ZombieElemID : type->second;
        std::optional<std::string> raw;
        bool mtext = true;
        if (entity.type == "TEXT") {
            raw = std::string(drawing.First(entity, 1).value_or(""));
            mtext = false;
            source.textEntity = i;
        } else if (entity.type == "MTEXT") {
            raw = MTextValue(drawing, entity);
            source.textEntity = i;
        } else if (entity.type == "LEADER") {
            const auto annotation = annotationFor.find(i);
            if (annotation != annotationFor.end()) {
                const Entity& text = drawing.entities[annotation->second];
                raw = text.text->multiline ? MTextValue(drawing, text) : std::string(drawing.First(text, 1).value_or(""));
                mtext = text.text->multiline;
                source.textEntity = annotation->second;
                source.moved.push_back(annotation->second);
            }
        } else if (entity.type == "MULTILEADER") {
            if (std::optional<std::string_view> content = drawing.First(entity, 304)) {
                raw = std::string(*content);
                source.textEntity = i;
            }
        } else if (entity.type == "DIMENSION") {
            element.labelKind = DimensionLabelKind;
            std::optional<std::string_view> override = drawing.First(entity, 1);
            if (override && !override->empty()) {
                raw = std::string(*override);
                source.textEntity = i;
            }
        }
        if ((entity.type == "LEADER" || entity.type == "MULTILEADER") && !raw)
            element.typeID = API_LineID;  // a leader with no text is a line
        if (element.typeID == API_LabelID && element.labelKind == 0)
            element.labelKind = API_LabelKind_Text;
        if (raw) {
            source.text = DecodeText(*raw, mtext, coding);
            element.text = source.text.host;
            unmapped += (size_t)source.text.unmapped;
        }

        std::optional<Box> box;
        if (source.textEntity && *source.textEntity != i) {
            // A leader's box holds its vertices and its annotation.
            const Entity& text = drawing.entities[*source.textEntity];
            box = EntityBox(drawing, i, "");
            const Box textBox = TextBox(*text.text, element.text.value_or(""));
            box = box ? Box{std::min(box->xMin, textBox.xMin), std::min(box->yMin, textBox.yMin),
                            std::max(box->xMax, textBox.xMax), std::max(box->yMax, textBox.yMax)}
                      : textBox;
        } else {
            box = EntityBox(drawing, i, element.text.value_or(""));
        }
        if (element.typeID == API_ZombieElemID) {
            unknown[entity.type].push_back(element.id);
            element.editable = false;
            element.box = box.value_or(Box{});
        } else if (!box) {
            throw DxfError(EntityName(entity) + ": line " + std::to_string(drawing.groups[entity.firstGroup].line + 1) +
                           ": it has no point to place it by");
        } else {
            element.box = *box;
        }
        if (layer != drawing.layers.end() && layer->second.locked) {
            element.editable = false;
            ++locked;
        }
        ++counts[element.typeID];
        plan->sources.emplace(element.id, std::move(source));
        plan->elements.push_back(std::move(element));
    }

    std::string kinds;
    for (const auto& [typeID, count] : counts)
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " +
                 (typeID == API_ZombieElemID ? std::string("unknown") : ElementTypeName(typeID));
    std::string line = "plan from " + shown + " (" + (drawing.version.empty() ? "no version" : drawing.version) +
                       (utf8 ? ", UTF-8" : "") + ", code page " + coding.page.Name() + "): " +
                       Counted(plan->elements.size(), "element", "elements") + (kinds.empty() ? "" : " (" + kinds + ")");
    if (locked != 0)
        line += ", " + std::to_string(locked) + " on locked layers, not editable";
    if (hidden != 0)
        line += "; " + Counted(hidden, "entity", "entities") + " on frozen or off layers left out";
    if (paper != 0)
        line += "; " + Counted(paper, "entity", "entities") + " of the paper space left out";
    plan->notes.push_back(line);
    if (!codePageNote.empty())
        plan->notes.push_back("  " + codePageNote);
    if (unmapped != 0)
        plan->notes.push_back("  " + Counted(unmapped, "character", "characters") + " outside code page " +
                              coding.page.Name() + ", held as '?' and written back as they were");
    for (const auto& [type, list] : unknown) {
        std::string some;
        for (size_t k = 0; k < list.size() && k < 5; ++k)
            some += (k == 0 ? "" : ", ") + list[k];
        plan->notes.push_back("  " + Counted(list.size(), type + " entity", type + " entities") +
                              " of a type the host does not know, kept as elements of no type, not editable: " +
                              some + (list.size() > 5 ? ", ..." : ""));
    }
    return plan;
}

}  // namespace host::dxf

#include "scenario/dxf/DxfPlan.h"

#include "HostRecords.h"
#include "util/CodePage.h"
#include "util/Text.h"
#include "scenario/dxf/DxfGeometry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace host::dxf {

namespace {

// The host's element type for each entity type it places; any other entity
// is kept as an element of no type (API_ZombieElemID), not editable.
const std::map<std::string_view, Int32>& TypesOfEntities()
{
    static const std::map<std::string_view, Int32> types = {
        {"TEXT", API_TextID},        {"MTEXT", API_TextID},      {"ATTRIB", API_TextID},
        {"LEADER", API_LabelID},     {"MULTILEADER", API_LabelID}, {"DIMENSION", API_LabelID},
        {"ARC_DIMENSION", API_LabelID}, {"LARGE_RADIAL_DIMENSION", API_LabelID}, {"TOLERANCE", API_LabelID},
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

// The dimensions (their labels are of kind DIMS), and those whose 1 is an
// override text.
bool IsDimension(std::string_view type)
{
    return type == "DIMENSION" || type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION" || type == "TOLERANCE";
}

bool HasOverrideText(std::string_view type)
{
    return IsDimension(type) && type != "TOLERANCE";
}

// An MTEXT's value: its 3 groups and then its 1, in order.
std::string MTextValue(const Drawing& drawing, const Entity& entity)
{
    std::string chunks, last;
    for (size_t g = entity.firstGroup + 1; g < entity.endGroup; ++g) {
        if (drawing.Code(g) == 3)
            chunks += drawing.Value(g);
        else if (drawing.Code(g) == 1)
            last = std::string(drawing.Value(g));
    }
    return chunks + last;
}

std::string RawText(const Drawing& drawing, const Entity& entity)
{
    const std::string_view type = drawing.Type(entity);
    if (type == "MTEXT")
        return MTextValue(drawing, entity);
    return std::string(drawing.First(entity, type == "MULTILEADER" ? 304 : 1).value_or(""));
}

std::string Counted(size_t count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "2C, 2D, 2E, 2F, 30, ..." of a list of ids.
std::string Some(const std::vector<std::string>& list)
{
    std::string some;
    for (size_t k = 0; k < list.size() && k < 5; ++k)
        some += (k == 0 ? "" : ", ") + list[k];
    return some + (list.size() > 5 ? ", ..." : "");
}

size_t LineOf(const Entity& entity)
{
    return 2 * entity.firstGroup;
}

// An element whose handle an element before it has too (a drawing some
// writers make, which ezdxf and AutoCAD's audit read) is named by its line,
// as an entity without a handle is, so that every id names one element.
// Answers the ids so given, in the drawing's order.
std::vector<std::string> RenameRepeatedIds(PlanDrawing& plan)
{
    std::vector<std::pair<std::string_view, size_t>> ids;
    ids.reserve(plan.elements.size());
    for (size_t k = 0; k < plan.elements.size(); ++k)
        ids.emplace_back(plan.elements[k].id, k);
    std::sort(ids.begin(), ids.end());
    std::vector<size_t> repeated;
    for (size_t k = 1; k < ids.size(); ++k)
        if (ids[k].first == ids[k - 1].first)
            repeated.push_back(ids[k].second);  // the sort keeps the first of an id first
    std::sort(repeated.begin(), repeated.end());
    std::vector<std::string> renamed;
    for (size_t k : repeated) {
        const size_t entity = plan.sources[k].entity;
        plan.drawing.entities[entity].repeatedHandle = true;
        plan.elements[k].id = ElementId(plan.drawing, entity);
        renamed.push_back(plan.elements[k].id);
    }
    return renamed;
}

}  // namespace

std::string ElementId(const Drawing& drawing, size_t entity)
{
    const Entity& e = drawing.entities[entity];
    const std::string_view handle = drawing.Handle(e);
    return handle.empty() || e.repeatedHandle ? "line-" + std::to_string(LineOf(e) + 1) : std::string(handle);
}

bool HoldsMText(std::string_view type)
{
    return type != "TEXT" && type != "ATTRIB";
}

TextValue EntityText(const Drawing& drawing, size_t textEntity, const TextCoding& coding)
{
    const Entity& entity = drawing.entities[textEntity];
    return DecodeText(RawText(drawing, entity), HoldsMText(drawing.Type(entity)), coding);
}

std::shared_ptr<PlanDrawing> LoadPlanDrawing(const std::string& path, const std::string& shown)
{
    return PlanOfDrawing(ReadDrawing(path, shown));
}

std::shared_ptr<PlanDrawing> PlanOfDrawing(Drawing read)
{
    auto plan = std::make_shared<PlanDrawing>();
    plan->drawing = std::move(read);
    const Drawing& drawing = plan->drawing;
    const bool utf8 = drawing.Utf8();
    std::string codePageNote;
    plan->coding = DrawingCoding(utf8, drawing.codePage, &codePageNote);
    const TextCoding& coding = plan->coding;

    // A leader's annotation (340, a TEXT or MTEXT of the model space) is
    // part of its label, not an element of its own. Only the handles the
    // leaders name are looked up, so that this costs what the leaders do.
    std::unordered_map<std::string_view, size_t> named;  // handle a leader names -> its entity, once found
    std::vector<std::pair<size_t, std::string_view>> leaders;
    for (size_t i = 0; i < drawing.entities.size(); ++i) {
        const Entity& entity = drawing.entities[i];
        if (entity.block >= 0 || drawing.Type(entity) != "LEADER")
            continue;
        if (std::optional<std::string_view> handle = drawing.First(entity, 340)) {
            leaders.emplace_back(i, Trimmed(*handle));
            named.emplace(Trimmed(*handle), NoEntity);
        }
    }
    if (!named.empty())
        for (size_t i = 0; i < drawing.entities.size(); ++i) {
            const auto found = named.find(drawing.Handle(drawing.entities[i]));
            if (found != named.end() && found->second == NoEntity)
                found->second = i;
        }
    std::map<size_t, size_t> annotationOf;   // annotation -> its LEADER
    std::map<size_t, size_t> annotationFor;  // LEADER -> its annotation
    for (const auto& [leader, handle] : leaders) {
        const size_t text = named[handle];
        if (text == NoEntity || drawing.entities[text].block >= 0 || drawing.entities[text].owner >= 0 ||
            (drawing.Type(drawing.entities[text]) != "TEXT" && drawing.Type(drawing.entities[text]) != "MTEXT"))
            continue;
        if (annotationOf.emplace(text, leader).second)
            annotationFor.emplace(leader, text);
    }

    // The plan holds at most the ENTITIES section's entities: reserved once,
    // so that a million of them are never copied as the vectors grow.
    const size_t most = (size_t)std::count_if(drawing.entities.begin(), drawing.entities.end(),
                                              [](const Entity& entity) { return entity.block < 0; });
    plan->elements.reserve(most);
    plan->sources.reserve(most);
    Extents extents(drawing);
    std::unordered_map<std::string_view, Int32> layerAt;  // layer as the drawing names it -> Element::layer
    size_t hidden = 0, locked = 0, paper = 0, unmapped = 0;
    std::map<std::string, std::vector<std::string>> unknown;  // type -> ids
    std::vector<std::string> unplaced;                        // "2C (LEADER: ...)"
    std::map<Int32, size_t> counts;
    size_t placedOwner = NoEntity;  // the last entity that owns others and is in the plan
    for (size_t i = 0; i < drawing.entities.size(); ++i) {
        const Entity& entity = drawing.entities[i];
        const std::string_view type = drawing.Type(entity);
        // An insert's attributes are texts of their own, after their insert.
        const bool attribute = type == "ATTRIB" && entity.owner >= 0 && (size_t)entity.owner == placedOwner &&
                               drawing.Type(drawing.entities[(size_t)entity.owner]) == "INSERT";
        if (entity.block >= 0 || (entity.owner >= 0 && !attribute) || annotationOf.count(i) != 0)
            continue;
        if (!attribute)
            placedOwner = NoEntity;
        if (entity.paperSpace) {
            ++paper;
            continue;
        }
        const auto layer = drawing.layers.find(drawing.LayerOf(entity));
        if (layer != drawing.layers.end() && (layer->second.frozen || layer->second.off)) {
            ++hidden;
            continue;
        }
        if (!attribute)
            placedOwner = i;
        Element element;
        element.id = ElementId(drawing, i);
        // Scenarios name layers in UTF-8.
        const std::string_view layerName = drawing.LayerOf(entity);
        auto [at, added] = layerAt.emplace(layerName, (Int32)plan->layers.size());
        if (added)
            plan->layers.push_back(coding.utf8 ? std::string(layerName) : ShownText(layerName, coding.page));
        element.layer = at->second;
        ElementSource source;
        source.entity = i;

        const auto known = TypesOfEntities().find(type);
        element.typeID = known == TypesOfEntities().end() ? API_ZombieElemID : known->second;
        if (IsText(type) || type == "MULTILEADER" || HasOverrideText(type)) {
            source.textEntity = i;
        } else if (type == "LEADER") {
            const auto annotation = annotationFor.find(i);
            if (annotation != annotationFor.end())
                source.textEntity = annotation->second;
        }
        std::optional<TextValue> text;
        if (source.textEntity != NoEntity) {
            text = EntityText(drawing, source.textEntity, coding);
            // A MULTILEADER without content and a dimension without an
            // override have no text.
            if ((type == "MULTILEADER" && !drawing.First(entity, 304)) ||
                (HasOverrideText(type) && drawing.First(entity, 1).value_or("").empty())) {
                text.reset();
                source.textEntity = NoEntity;
            }
        }
        if (IsDimension(type))
            element.labelKind = DimensionLabelKind;
        if ((type == "LEADER" || type == "MULTILEADER") && !text)
            element.typeID = API_LineID;  // a leader with no text is a line
        if (element.typeID == API_LabelID && element.labelKind == 0)
            element.labelKind = API_LabelKind_Text;
        if (text) {
            // A character that decodes to a NUL (\U+0000, %%000, ^@) is one
            // no text handed to the add-on holds: DecodeText holds it as '?'.
            element.text = text->host;
            unmapped += (size_t)text->unmapped;
        }

        std::optional<Box> box;
        if (source.textEntity != NoEntity && source.textEntity != i) {
            // A leader's box holds its vertices and its annotation.
            box = extents.EntityBox(i, "");
            const std::optional<Box> textBox = extents.EntityBox(source.textEntity, *element.text);
            box = box ? Box{std::min(box->xMin, textBox->xMin), std::min(box->yMin, textBox->yMin),
                            std::max(box->xMax, textBox->xMax), std::max(box->yMax, textBox->yMax)}
                      : textBox;
        } else {
            box = extents.EntityBox(i, element.text.value_or(""));
        }
        if (element.typeID == API_ZombieElemID) {
            unknown[std::string(type)].push_back(NameText(element.id));
            element.editable = false;
            element.box = box && IsFinite(*box) ? *box : Box{};
        } else if (!box || !IsFinite(*box)) {
            // Kept, as an element of no type, so that the drawing still loads
            // and the entity is written back as it was.
            unplaced.push_back(NameText(element.id) + " (" + NameText(std::string(type)) +
                               (box ? ": its box is beyond the numbers the host holds)" : ": no point to place it by)"));
            element.typeID = API_ZombieElemID;
            element.labelKind = 0;
            element.text.reset();
            source.textEntity = NoEntity;
            element.editable = false;
        } else {
            element.box = *box;
        }
        if (layer != drawing.layers.end() && layer->second.locked) {
            element.editable = false;
            ++locked;
        }
        ++counts[element.typeID];
        plan->sources.push_back(source);
        plan->elements.push_back(std::move(element));
    }
    const std::vector<std::string> renamed = RenameRepeatedIds(*plan);

    std::string kinds;
    for (const auto& [typeID, count] : counts)
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " +
                 (typeID == API_ZombieElemID ? std::string("unknown") : ElementTypeName(typeID));
    std::string line = "plan from " + drawing.shown + " (" +
                       (drawing.version.empty() ? "no version" : NameText(drawing.version)) +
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
    for (const auto& [type, list] : unknown)
        plan->notes.push_back("  " + Counted(list.size(), NameText(type) + " entity", NameText(type) + " entities") +
                              " of a type the host does not know, kept as elements of no type, not editable: " +
                              Some(list));
    if (!renamed.empty())
        plan->notes.push_back("  " + Counted(renamed.size(), "entity", "entities") +
                              " with the handle of an entity before, named by " +
                              (renamed.size() == 1 ? "its line: " : "their lines: ") + Some(renamed));
    if (!unplaced.empty())
        plan->notes.push_back("  " + Counted(unplaced.size(), "entity", "entities") +
                              " the host cannot place, kept as elements of no type, not editable: " + Some(unplaced));
    if (!extents.SelfInserting().empty()) {
        std::vector<std::string> names;
        for (const std::string& name : extents.SelfInserting())
            names.push_back(QuotedExcerpt(name));
        plan->notes.push_back("  " +
                              Counted(names.size(), "block that inserts itself", "blocks that insert themselves") +
                              " (directly or through others), each such insert counted as its insertion point: " +
                              Some(names));
    }
    return plan;
}

}  // namespace host::dxf

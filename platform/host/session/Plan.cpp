#include "session/Plan.h"

#include "HostRecords.h"

namespace host {

const std::vector<ElementTypeEntry>& ElementTypeNames()
{
    static const std::vector<ElementTypeEntry> names = {
        {"text", API_TextID},     {"label", API_LabelID},   {"wall", API_WallID},   {"column", API_ColumnID},
        {"beam", API_BeamID},     {"window", API_WindowID}, {"door", API_DoorID},   {"object", API_ObjectID},
        {"slab", API_SlabID},     {"zone", API_ZoneID},     {"hatch", API_HatchID}, {"line", API_LineID},
    };
    return names;
}

std::optional<Int32> ElementTypeNamed(const std::string& name)
{
    for (const ElementTypeEntry& known : ElementTypeNames())
        if (name == known.name)
            return known.typeID;
    return std::nullopt;
}

std::string ElementTypeName(Int32 typeID)
{
    for (const ElementTypeEntry& known : ElementTypeNames())
        if (known.typeID == typeID)
            return known.name;
    return "type " + std::to_string(typeID);
}

bool TypeHasText(Int32 typeID)
{
    return typeID == API_TextID || typeID == API_LabelID;
}

Int32 EntryKindOfType(Int32 typeID)
{
    return typeID * 100 + 1;
}

std::optional<Int32> TypeOfEntryKind(Int32 entryKind)
{
    for (const ElementTypeEntry& known : ElementTypeNames())
        if (EntryKindOfType(known.typeID) == entryKind)
            return known.typeID;
    return std::nullopt;
}

Plan::Plan(std::vector<Element> all) : elements(std::move(all))
{
    positions.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        elements[i].index = (Int32)i + 1;
        positions.emplace(elements[i].id, i);
    }
}

Element& Plan::Add(Element element)
{
    element.index = (Int32)elements.size() + 1;
    positions.emplace(element.id, elements.size());
    elements.push_back(std::move(element));
    return elements.back();
}

std::vector<Element> Plan::TakeElements()
{
    std::vector<Element> taken;
    taken.swap(elements);
    positions.clear();
    return taken;
}

Element* Plan::FindById(const std::string& id)
{
    auto found = positions.find(id);
    return found != positions.end() ? &elements[found->second] : nullptr;
}

const Element* Plan::FindById(const std::string& id) const
{
    return const_cast<Plan*>(this)->FindById(id);
}

Element* Plan::FindByIndex(Int32 index)
{
    if (index < 1 || index > (Int32)elements.size())
        return nullptr;
    return &elements[(size_t)index - 1];
}

const Element* Plan::FindByIndex(Int32 index) const
{
    return const_cast<Plan*>(this)->FindByIndex(index);
}

}  // namespace host

/*
 * Keeps a plan's elements in one vector and finds them by id through a separate hash table,
 * `slots`, which stores positions plus one. The constructor and `Add` number each element and
 * enter it through `Place`, and `Rehash` rebuilds the whole table when it must grow. `FindById`
 * follows the same probe path as `Place`, so an element's id must not change once it is placed.
 * The free functions translate between type names, type ids and selection entry kinds.
 */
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
    // A type id of 7 gives 701.
    return typeID * 100 + 1;
}

std::optional<Int32> TypeOfEntryKind(Int32 entryKind)
{
    // Searches the known types instead of dividing, so 702, or the kind of an unlisted type,
    // yields nullopt.
    for (const ElementTypeEntry& known : ElementTypeNames())
        if (EntryKindOfType(known.typeID) == entryKind)
            return known.typeID;
    return std::nullopt;
}

Plan::Plan(std::vector<Element> all) : elements(std::move(all))
{
    Rehash(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        elements[i].index = (Int32)i + 1;
        Place(i);
    }
}

Element& Plan::Add(Element element)
{
    element.index = (Int32)elements.size() + 1;
    elements.push_back(std::move(element));
    // Eight elements fit in 16 slots; the ninth makes 18 > 16 and the table doubles to 32. An
    // empty table also takes this branch, so `Place` never runs without slots.
    if (2 * elements.size() > slots.size())
        Rehash(elements.size());
    else
        Place(elements.size() - 1);
    return elements.back();
}

std::vector<Element> Plan::TakeElements()
{
    std::vector<Element> taken;
    taken.swap(elements);
    // The old positions would point past the emptied vector. `FindById` takes an empty table to
    // mean nothing is there.
    std::vector<UInt32>().swap(slots);
    return taken;
}

// The slot an id's search starts at.
size_t Plan::Home(const std::string& id) const
{
    // The slot count is a power of two, so the mask works as a remainder.
    return std::hash<std::string>()(id) & (slots.size() - 1);
}

void Plan::Place(size_t position)
{
    const std::string& id = elements[position].id;
    for (size_t slot = Home(id);; slot = (slot + 1) & (slots.size() - 1)) {
        if (slots[slot] == 0) {
            slots[slot] = (UInt32)position + 1;
            return;
        }
        if (elements[slots[slot] - 1].id == id)
            return;  // the first element of an id is the one found
    }
}

void Plan::Rehash(size_t count)
{
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    slots.assign(size, 0);
    for (size_t i = 0; i < elements.size(); ++i)
        Place(i);
}

Element* Plan::FindById(const std::string& id)
{
    if (slots.empty())
        return nullptr;
    // Elements are never removed singly, so the first empty slot proves the id absent; the
    // half-empty table guarantees there is one.
    for (size_t slot = Home(id); slots[slot] != 0; slot = (slot + 1) & (slots.size() - 1))
        if (elements[slots[slot] - 1].id == id)
            return &elements[slots[slot] - 1];
    return nullptr;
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

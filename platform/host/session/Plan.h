// The plan the scripted user works on: its elements, in plan order, and the
// selection. Elements are numbered from 1 in plan order (the host's element
// index); the selection keeps the order the user selected in. Look-ups by
// index and by id take constant time, whatever the size of the plan.
#ifndef ZARIK_HOST_PLAN_H
#define ZARIK_HOST_PLAN_H

#include "HostTypes.h"
#include "util/Box.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host {

struct Element {
    std::string                id;
    Int32                      typeID = 0;      // API_TextID, API_WallID, ...
    Int32                      index = 0;       // from 1 in plan order
    std::optional<std::string> text;            // texts and labels; none: no text at all
    bool                       unterminated = false;  // the text is kept without its NUL
    bool                       editable = true;
    Int32                      labelKind = 0;   // labels
    Int32                      testField = 0;   // labels
    Box                        box;
    // A drawing's layer, by its place in the plan's layer names
    // (Scenario::layers; a drawing has few, and a whole floor's elements
    // each held a copy of its name); 0: none, a plan the scenario lists.
    Int32                      layer = 0;
    int                        writeBacks = 0;     // accepted changes (entry 152)
    int                        refusedWrites = 0;  // changes and drags refused: not editable
};

// The element type names scenario files use, with their type ids.
struct ElementTypeEntry {
    const char* name;
    Int32       typeID;
};
const std::vector<ElementTypeEntry>& ElementTypeNames();
std::optional<Int32> ElementTypeNamed(const std::string& name);
std::string          ElementTypeName(Int32 typeID);  // "text"; "type 99" when unknown
bool                 TypeHasText(Int32 typeID);      // texts and labels

// The host's selection entry kinds are its own numbers: type * 100 + 1.
Int32                EntryKindOfType(Int32 typeID);
std::optional<Int32> TypeOfEntryKind(Int32 entryKind);

class Plan {
public:
    Plan() = default;
    // The elements in plan order; each one's index becomes its position from 1.
    explicit Plan(std::vector<Element> elements);

    // Appends an element; its index is its plan position from 1. An element
    // with an id already in the plan is added, but look-ups by that id keep
    // finding the first.
    Element& Add(Element element);

    const std::vector<Element>& Elements() const { return elements; }
    // The elements, handed over: the plan is empty afterwards.
    std::vector<Element>        TakeElements();
    Element*       FindById(const std::string& id);
    const Element* FindById(const std::string& id) const;
    Element*       FindByIndex(Int32 index);
    const Element* FindByIndex(Int32 index) const;

    // The selection as element ids, in selection order.
    const std::vector<std::string>& Selection() const { return selection; }
    void SetSelection(std::vector<std::string> ids) { selection = std::move(ids); }
    // The selection, handed over: nothing is selected afterwards.
    std::vector<std::string> TakeSelection() { return std::exchange(selection, {}); }

private:
    // Ids to positions: an open-addressed table of positions (from 1; 0 is
    // an empty slot) at most half full, searched from the slot of the id's
    // hash on; four bytes a slot, the ids themselves the elements'.
    size_t Home(const std::string& id) const;
    void   Place(size_t position);
    void   Rehash(size_t count);

    std::vector<Element>     elements;
    std::vector<UInt32>      slots;
    std::vector<std::string> selection;
};

}  // namespace host

#endif

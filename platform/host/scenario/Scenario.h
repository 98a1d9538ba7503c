// A scenario: the plan a scripted user works on, the faults the host injects,
// and the steps -- menu picks, selections, clicks, points, pictures and
// expectations. Read from a JSON file (run/ScenarioReader.h) and validated
// strictly before anything runs (docs/scenarios.md).
//
// Each kind of step and each check of an expectation is read by its own
// reader (steps/, checks/) into the value declared for it here; a step or a
// check keeps that value with its key and its place in the file.
#ifndef ZARIK_HOST_SCENARIO_H
#define ZARIK_HOST_SCENARIO_H

#include "util/CodePage.h"
#include "HostRecords.h"
#include "session/Plan.h"
#include "session/PlanGeometry.h"

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace host {

namespace dxf {
struct PlanDrawing;
}

// What is wrong with a scenario, and where: a JSON pointer ("/steps/3/menu")
// or, for a file that is no JSON, "line:column". Also what a step finds wrong
// while the module runs ("/steps/7": a point nobody asked for).
struct ScenarioError : std::runtime_error {
    ScenarioError(std::string where, const std::string& what)
        : std::runtime_error(what), where(std::move(where)) {}
    std::string where;
};

struct HostFault {
    int                      entry = 0;      // AllocateHandleFault (Faults.h): AllocateHandle fails
    bool                     null = false;   // leave the entry out of the table
    GSErr                    answer = 0;     // else answer this code
    std::vector<std::string> elements;       // only for calls about these elements
    int                      call = 0;       // only the n-th matching call (0: all)
};

// ---- the values of the steps -----------------------------------------------

// {"menu": ...}
struct MenuPick {
    enum class Kind { ItemText, ItemNumber, Raw } kind = Kind::ItemText;
    std::string text;      // ItemText
    Int32       item = 0;  // ItemNumber, Raw
    Int16       menuId = 0;  // Raw
};

// {"select": [...]}: element ids in selection order.
using Selection = std::vector<std::string>;

// {"click": {...}}: what on a dialog the user clicks.
struct Click {
    enum class Target { Item, Anchor, Direction, CloseBox, Point } target = Target::Item;
    std::optional<std::string> dialog;     // its title; none: the newest open dialog
    Int16                      item = 0;   // Item
    int                        anchor = 0; // Anchor, 1..9
    std::string                direction;  // Direction: "vertical", "horizontal", "tangential"
    int                        x = 0, y = 0;  // Point, in the inner area
    std::optional<bool>        delivered;  // expected; none: it must be delivered
};

// {"message": {...}}: any other dialog message the user's actions make.
struct DialogMessage {
    std::optional<std::string> dialog;
    Int16                      message = 0;
    Int16                      item = 0;
    Int32                      msgData = 0;
    std::optional<bool>        delivered;
};

// {"hover": {...}}: the pointer rests on an item, which shows its tooltip.
struct Hover {
    std::optional<std::string>                dialog;  // its title; none: the newest open dialog
    std::optional<Int16>                      item;    // the item; none: the one at (x, y)
    int                                       x = 0, y = 0;
    std::optional<std::optional<std::string>> tooltip;  // expected; null: none shown
};

// {"control": {...}}: the host's control message to a registered palette.
struct PaletteControl {
    std::optional<std::string> dialog;  // none: the palette registered last
    Int32                      message = 0;
};

// {"point": [x, y]}, {"lineEnd": [x, y]}, {"cancel": true}: the user's answer
// to the input the module asks for.
struct InputStep {
    enum class Kind { Point, LineEnd, Cancel } kind = Kind::Point;
    API_Coord3D at{};
};

// {"undo": n}, {"redo": n}: the host's Undo or Redo, n times.
struct UndoRedo {
    bool   redo = false;
    size_t count = 1;
};

// {"picture": "name"}: lowercase letters, digits and '-'.
using PictureName = std::string;

// ---- the values of the checks ----------------------------------------------

struct ProblemPattern {
    std::string text;
    bool        contains = false;  // a part of the problem's text, not all of it
};

// texts: element id and its text (none: no text), in the file's order.
using TextsExpectation = std::vector<std::pair<std::string, std::optional<std::string>>>;

// undo and redo: the named changes applied / that can be redone, in order.
struct UndoExpectation {
    std::string                             title;
    std::optional<std::vector<std::string>> changes;  // element ids, in order
};

// One ShellExecuteA call of the module.
struct OpenExpectation {
    std::optional<std::optional<std::string>> verb;      // not given: any; null: no verb passed
    std::string                               file;
    std::optional<bool>                       launched;  // not given: either
};

struct MenuExpectation {
    bool                                    registered = true;  // false: no menu expected
    std::optional<std::string>              title;
    std::optional<std::vector<std::string>> items;
};

struct AddOnExpectation {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<Int32>       describeResult;
};

// Lifecycle entry names: "DescribeAddOn", "RegisterInterface", "Initialize", "ReleaseAddOn".
// A value of nothing means the entry was not called.
using LifecycleExpectation = std::vector<std::pair<std::string, std::optional<Int32>>>;

struct AlertExpectation {
    std::string                             message;
    std::optional<std::vector<std::string>> buttons;
};

struct InputExpectation {
    bool                       line = false;  // a line's other end, else a point
    std::string                prompt;
    std::optional<API_Coord3D> from;          // line: where it starts
};

// The state of items first..last of a dialog; what is not given is not checked.
struct ItemExpectation {
    std::string          where;  // "/steps/3/expect/items/Align/1-9"
    Int16                first = 0, last = 0;
    // icon: an id, or the layout's icon plus layoutOffset
    std::optional<Int32> iconId;
    std::optional<Int32> layoutOffset;
    std::optional<bool>  enabled;
    std::optional<bool>  selected;
    std::optional<Int32> value;
    std::optional<bool>  visible;  // some of it inside the inner area
};
struct DialogItemsExpectation {
    std::string                  dialog;  // title
    std::vector<ItemExpectation> items;
};

struct BoxExpectation {
    std::string id;
    Box         box;
    bool        exact = false;  // bitwise equal, else within 1e-9
};

struct MoveExpectation {
    double dx = 0, dy = 0;
    bool   exact = false;
};
// An element's moves, in order.
struct ElementMovesExpectation {
    std::string                  id;
    std::vector<MoveExpectation> moves;
};

struct PaletteExpectation {
    std::string          dialog;  // the title of the registered dialog
    std::optional<Int32> flags;
};

// ---- steps and expectations ------------------------------------------------

// One key of an "expect" object: the check's key, its place, and what its
// reader made of the value (one of the types above).
struct CheckValue {
    std::string key;
    std::string where;  // "/steps/4/expect/texts"
    std::any    value;

    template <typename T>
    const T& As() const { return std::any_cast<const T&>(value); }
};

struct Expectations {
    std::string             where;   // "/steps/4/expect"
    std::vector<CheckValue> checks;  // in the order the host makes them

    const CheckValue* Find(const std::string& key) const
    {
        for (const CheckValue& check : checks)
            if (check.key == key)
                return &check;
        return nullptr;
    }
};

struct Step {
    std::string where;       // "/steps/2"
    int         number = 0;  // from 1, as the summary counts
    std::string kind;        // its key: "menu", "click", "expect", ...
    std::any    value;       // what the kind's reader made of it

    template <typename T>
    const T& As() const { return std::any_cast<const T&>(value); }
};

struct Scenario {
    std::string                 name;   // the file's stem
    std::string                 description;
    Int32                       environmentCode = 0;
    std::vector<HostFault>      faults;
    std::vector<Element>        plan;   // indexes from 1 in plan order
    std::vector<std::string>    layers{""};  // the names of its elements' layers (Element::layer), UTF-8; 0: none
    std::shared_ptr<const dxf::PlanDrawing> drawing;  // the drawing the plan was read from, if any
    std::shared_ptr<const PlanGeometry> geometry;     // a drawing's: what its elements look like
    CodePage                    codePage;  // the plan's texts': a drawing's page; else UTF-8, as the file gives them
    std::vector<std::string>    selection;
    std::vector<Step>           steps;
    std::optional<Expectations> expectAtEnd;
};

}  // namespace host

#endif

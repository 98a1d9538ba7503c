// A DXF drawing as the host's plan: each entity of the model space an
// element (docs/scenarios.md, "A drawing as the plan"), its id the entity's
// handle, with what the write-back needs to put a change back into the
// drawing: the entity of each element and the one that holds its text.
#ifndef ZARIK_HOST_DXF_PLAN_H
#define ZARIK_HOST_DXF_PLAN_H

#include "session/Plan.h"
#include "scenario/dxf/DxfDrawing.h"
#include "scenario/dxf/DxfText.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::dxf {

constexpr size_t NoEntity = (size_t)-1;

// Where an element came from.
struct ElementSource {
    size_t entity = 0;
    size_t textEntity = NoEntity;  // the entity that holds its text (a leader's: its annotation); none: no text
};

struct PlanDrawing {
    Drawing                    drawing;
    TextCoding                 coding;    // how its texts are written and held
    std::vector<Element>       elements;  // in the drawing's order
    std::vector<ElementSource> sources;   // by element, in plan order: the element of index n has sources[n - 1]
    std::vector<std::string>   layers{""};  // the elements' layer names, UTF-8 (Element::layer; 0: none)
    std::vector<std::string>   notes;     // for the summary
};

// The element id of an entity: its handle; without one, "line-N", N the
// line of its 0 group.
std::string ElementId(const Drawing& drawing, size_t entity);

// The text an entity holds (TEXT's and ATTRIB's 1, MTEXT's 3 and 1 chunks,
// MULTILEADER's 304, a dimension's 1) as read, decoded in the drawing's
// coding; HoldsMText: it is read MTEXT's way.
bool      HoldsMText(std::string_view type);
TextValue EntityText(const Drawing& drawing, size_t textEntity, const TextCoding& coding);

// The drawing's plan. Throws DxfError ("line 12: ...", "entity 2F (TEXT): ...").
std::shared_ptr<PlanDrawing> LoadPlanDrawing(const std::string& path, const std::string& shown);
// The plan of a drawing already read.
std::shared_ptr<PlanDrawing> PlanOfDrawing(Drawing drawing);

}  // namespace host::dxf

#endif

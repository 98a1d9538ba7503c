// A DXF drawing as the host's plan: each entity of the model space an
// element (docs/scenarios.md, "A drawing as the plan"), its id the entity's
// handle, with what the write-back needs to put a change back into the
// drawing.
#ifndef ZARIK_HOST_DXF_PLAN_H
#define ZARIK_HOST_DXF_PLAN_H

#include "session/Plan.h"
#include "scenario/dxf/DxfDrawing.h"
#include "scenario/dxf/DxfText.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace host::dxf {

// Where an element came from.
struct ElementSource {
    size_t              entity = 0;
    std::optional<size_t> textEntity;  // the entity that holds its text (a leader's: its MTEXT)
    TextValue           text;          // the text as read
    std::vector<size_t> moved;         // the entities a move of it translates
};

struct PlanDrawing {
    Drawing                                        drawing;
    TextCoding                                     coding;    // how its texts are written and held
    std::vector<Element>                           elements;  // in the drawing's order
    std::unordered_map<std::string, ElementSource> sources;   // by element id
    std::vector<std::string>                       notes;     // for the summary
};

// The drawing's plan. Throws DxfError ("line 12: ...", "entity 2F (TEXT): ...").
std::shared_ptr<PlanDrawing> LoadPlanDrawing(const std::string& path, const std::string& shown);

}  // namespace host::dxf

#endif

// The drawing with what a run changed: the texts the module changed and the
// entities it moved, written into the drawing's own text. Only the changed
// entities' groups are replaced; every other byte stays as it was.
#ifndef ZARIK_HOST_DXF_WRITE_BACK_H
#define ZARIK_HOST_DXF_WRITE_BACK_H

#include "session/Plan.h"
#include "scenario/dxf/DxfPlan.h"

#include <string>
#include <vector>

namespace host::dxf {

// The drawing's bytes with the changes from before to after (both the plan's
// elements, by id). A moved element's entities have every point translated
// by the move of its box's lower left corner.
std::string WrittenBack(const PlanDrawing& plan, const std::vector<Element>& before,
                        const std::vector<Element>& after);

}  // namespace host::dxf

#endif

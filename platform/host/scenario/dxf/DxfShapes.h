// What a drawing's elements look like (session/PlanGeometry.h), as a CAD
// viewer draws them: lines, polylines with their bulges, arcs, circles,
// ellipses, splines (evaluated as fine polylines), hatches by their
// boundaries, solids and faces, inserts as their block's geometry placed,
// scaled and turned (a MINSERT as its whole grid, nested blocks within),
// dimensions as their drawn block, leaders by their vertices, and texts
// placed at their height, rotation and alignment.
//
// Nothing here refuses a drawing: the reader has done that. A value the
// geometry needs that is no number, a block nested deeper than
// MaxBlockDepth or inserting itself, and an element whose geometry would
// pass its budget leave that part (or the element) without geometry, so
// that it is drawn as its box.
#ifndef ZARIK_HOST_DXF_SHAPES_H
#define ZARIK_HOST_DXF_SHAPES_H

#include "session/PlanGeometry.h"
#include "scenario/dxf/DxfPlan.h"

#include <memory>

namespace host::dxf {

constexpr int    MaxBlockDepth = 32;
constexpr size_t ElementPointBudget = 200000;   // points, and entities visited, one element
constexpr size_t PlanPointBudget = 4000000;     // points the whole plan's geometry holds
constexpr size_t PlanWorkBudget = 4000000;      // points, and entities visited, the whole plan

// The geometry of the elements, in plan order, as the plan elements (whose
// boxes and texts they have when read) and their sources give them.
std::shared_ptr<PlanGeometry> GeometryOf(const PlanDrawing& plan, const std::vector<Element>& elements);

}  // namespace host::dxf

#endif

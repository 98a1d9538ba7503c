// A hatch's boundary paths, as a CAD program reads them: each a polyline
// with its bulges, or its edges (lines, arcs and elliptic arcs either way
// round, splines) joined end to end, whichever way a writer ran each of them.
// In the hatch's object coordinates; what follows the paths (the pattern) is
// not read. Counts in the groups are not trusted: the paths are what the
// groups hold.
#ifndef ZARIK_HOST_DXF_HATCH_H
#define ZARIK_HOST_DXF_HATCH_H

#include "scenario/dxf/DxfCurves.h"
#include "scenario/dxf/DxfDrawing.h"
#include "scenario/dxf/DxfFields.h"

#include <vector>

namespace host::dxf {

// Its boundaries, each an area's vertices with their bulges. Throws DxfError
// for a value that is no number.
std::vector<std::vector<Vertex>> HatchBoundaries(const Drawing& drawing, const Entity& entity);

}  // namespace host::dxf

#endif

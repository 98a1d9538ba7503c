// A scenario's plan from a DXF drawing: {"plan": {"dxf": "floor.dxf"}}; a
// drawing given where a scenario file is expected (zarik-host serve
// floor.dxf) is the scenario of its plan alone (run/ScenarioReader.cpp).
#ifndef ZARIK_HOST_DXF_SCENARIO_H
#define ZARIK_HOST_DXF_SCENARIO_H

#include "scenario/Scenario.h"
#include "scenario/StrictJson.h"

#include <string>

namespace host {

// Reads the drawing that plan ({"dxf": "floor.dxf"}, at where) names,
// relative to folder (empty: the current folder), into the scenario's plan
// and planIds, and keeps it with the scenario for the write-back. Throws
// ScenarioError, with the drawing's line or entity.
void ReadDrawingPlan(Scenario& scenario, PlanIds& planIds, const Json& plan, std::string where,
                     const std::string& folder);

// A file named .dxf, whatever the case of its letters.
bool IsDrawingFile(const std::string& path);

}  // namespace host

#endif

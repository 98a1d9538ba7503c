// A scenario's plan from a DXF drawing: {"plan": {"dxf": "floor.dxf"}}, and
// a drawing given where a scenario file is expected (zarik-host serve
// floor.dxf), which is the scenario of its plan alone.
#ifndef ZARIK_HOST_DXF_SCENARIO_H
#define ZARIK_HOST_DXF_SCENARIO_H

#include "Scenario.h"
#include "ScenarioJson.h"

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
// The scenario of a drawing's plan alone, as a scenario file beside the
// drawing would be: it names the drawing by its file name, relative to the
// drawing's folder, so that a session saved from it replays beside the
// drawing; with text, its JSON is kept there. Throws std::runtime_error with
// the whole message.
Scenario DrawingScenario(const std::string& path, std::string* text);

}  // namespace host

#endif

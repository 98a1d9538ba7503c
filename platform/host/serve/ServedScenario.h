// The scenario zarik-host serve starts from: its plan, selection and host
// faults, read by the scenario reader, and the text of them that Save
// writes back. Its steps and expectations are not taken (the page's user
// takes the steps), so they are never read into a tree: the reader is
// given the file with their values emptied, the rest on its own lines, and
// a file whose steps check a large plan twice over starts as
// fast as its plan alone.
#ifndef ZARIK_HOST_SERVE_SERVED_SCENARIO_H
#define ZARIK_HOST_SERVE_SERVED_SCENARIO_H

#include "scenario/Scenario.h"

#include <optional>
#include <string>

namespace host {

struct ServedScenario {
    Scenario    scenario;    // no steps, no expectAtEnd
    std::string sourceText;  // {"host": ..., "plan": ..., "selection": ...} as the file has them
    size_t      stepsLeft = 0;  // the file's steps, not taken
};

// The scenario file, a drawing, or without a path the sample plan. Throws as
// LoadScenarioFile does ("<file>: <where>: <what>"), ScenarioError for the
// sample plan, OutOfMemory for a file too large to hold.
ServedScenario LoadServedScenario(const std::optional<std::string>& path);

}  // namespace host

#endif

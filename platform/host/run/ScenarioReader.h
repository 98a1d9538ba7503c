// Reading scenario files: the whole file, its every step by its kind's reader
// (run/steps/) and its every expectation by its check's reader (run/checks/),
// into a Scenario (scenario/Scenario.h).
#ifndef ZARIK_HOST_SCENARIO_READER_H
#define ZARIK_HOST_SCENARIO_READER_H

#include "scenario/Scenario.h"

#include <string>

namespace host {

// Reads a scenario from JSON text; throws ScenarioError. A drawing the plan
// names is looked for relative to folder (empty: the current folder).
Scenario ParseScenario(const std::string& json, const std::string& name, const std::string& folder = "");
// The bytes of a scenario file, whole; throws std::runtime_error ("<file>:
// cannot be read", "... is a folder"), OutOfMemory when it cannot be held.
std::string ReadScenarioText(const std::string& path);
// Reads the scenario file; throws std::runtime_error with the whole message
// "<file>: <where>: <what>". With text, the file's bytes are kept there too.
Scenario LoadScenarioFile(const std::string& path, std::string* text = nullptr);

}  // namespace host

#endif

// "Save as scenario": the session so far as a scenario file that zarik-host
// run replays. The plan, the selection at the start and the host's faults
// are the source scenario's, as its file has them; the steps are the ones
// the user took, in the order taken; a last expect step holds what the
// module did: its trace, the problems seen, the texts and boxes of every
// element, the undo history, the addresses it opened, its alerts and the
// dialogs open now.
#ifndef ZARIK_HOST_SERVE_SAVED_SESSION_H
#define ZARIK_HOST_SERVE_SAVED_SESSION_H

#include "run/StepRunner.h"
#include "scenario/StrictJson.h"

#include <string>
#include <vector>

namespace host {

// The source scenario as its file has it, keys in the file's order.
using SourceJson = nlohmann::ordered_json;

// The file's text. Made on the module's thread while the module waits for
// nothing.
// steps: each step taken, as JSON text.
std::string SavedScenario(StepRunner& run, const SourceJson& source, const std::vector<std::string>& steps);

// JSON as the repository's scenario files are written: what fits on a line
// of about 100 characters on one line, else one key or item a line.
std::string ReadableJson(const SourceJson& value);

}  // namespace host

#endif

// A scenario file written back with what a run observed (run --accept): each
// expect made to hold what its checks saw, every other byte of the file as it
// was (the steps, the plan, the description and the layout the author gave
// them). An expect with keys keeps them, each given the value seen; an empty
// one gets the trace, the changed texts and boxes and the undo history; a
// file with no expect at all gets one at the end of its steps; a run that
// noted problems or leaked gets them listed where they were seen, so that
// the file replays green.
#ifndef ZARIK_HOST_ACCEPTED_SCENARIO_H
#define ZARIK_HOST_ACCEPTED_SCENARIO_H

#include "report/RunOutcome.h"

#include <string>
#include <vector>

namespace host {

// The file's text with observed written in; written, if given, says how
// many expects were written anew. Throws std::runtime_error when the text
// is not a scenario the observations fit.
std::string AcceptedScenario(const std::string& text, const std::vector<ObservedExpect>& observed,
                             size_t* written = nullptr);

}  // namespace host

#endif

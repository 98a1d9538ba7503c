// zarik-host test: scenario files run side by side, each in a process of its
// own (zarik-host run), a line for each in the files' order as their runs
// end, and the closing count; the outcomes kept for a JUnit file.
#ifndef ZARIK_HOST_SUITE_RUN_H
#define ZARIK_HOST_SUITE_RUN_H

#include "suite/SuiteOutcome.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace host {

struct SuiteRequest {
    ScenarioSelection          selection;
    int                        jobs = 1;           // runs at once
    int                        timeoutSeconds = 600;  // a run longer than this is killed
    std::optional<std::string> module;             // passed on to every run; none: each run's default
    std::optional<std::string> out;                // the runs' results, kept; none: a folder removed at the end
    std::optional<std::string> junit;              // the JUnit XML file
    std::string                program;            // the zarik-host to run; empty: this one
};

// Runs the suite: a line for each scenario and the closing line on out,
// errors on err. Answers the exit status: 0 all held, 1 one did not, 2 bad
// input (a path, or a scenario the host refused).
int RunSuite(const SuiteRequest& request, std::ostream& out, std::ostream& err);

}  // namespace host

#endif

// The whole run of a scenario file, which `zarik-host run` is and the bench
// times: the file read, the scenario run against the module, the trace and
// the summary given, the results written; for bad input one message and
// nothing else.
#ifndef ZARIK_HOST_SCENARIO_FILE_H
#define ZARIK_HOST_SCENARIO_FILE_H

#include "calls/CallLog.h"
#include "run/ExitStatus.h"

#include <optional>
#include <ostream>
#include <string>

namespace host {

// What `zarik-host run` is asked to do.
struct ScenarioFileRequest {
    std::string                scenario;    // the scenario file
    std::string                module;      // the module file
    std::optional<std::string> out;         // the results' folder; none: one named after the scenario
    std::optional<std::string> trace;       // the trace's file; none: traceOut
    bool                       openUrls = false;
    bool                       traceLines = false;  // the trace written as it comes, line by line
    bool                       calls = false;       // every host call decoded, in the summary and result.json
    calls::CallLogOptions      callLog;             // which, where, and the table of them
    bool                       pictures = false;    // the plan pictures whatever the plan's size
    bool                       accept = false;      // the scenario written back with what the run observed
};

// Runs the scenario: the trace to traceOut (or the trace file), the summary
// and every error to summary, the results into the out folder. Answers the
// exit status; for bad input nothing is written but the error.
int RunScenarioFile(const ScenarioFileRequest& request, std::ostream& traceOut, std::ostream& summary);

}  // namespace host

#endif

// What one scenario's run in zarik-host test came to, read from what the run
// left (its exit, result.json, the summary): held, failed (with the failed
// expectations), bad input (with the message), or a run that went wrong
// (a crash, a hang, memory run out).
#ifndef ZARIK_HOST_SUITE_OUTCOME_H
#define ZARIK_HOST_SUITE_OUTCOME_H

#include "suite/ChildProcess.h"
#include "suite/ScenarioFiles.h"

#include <string>
#include <vector>

namespace host {

struct ScenarioOutcome {
    enum class Verdict { Held, Failed, BadInput, Broken };
    ScenarioFile             file;
    Verdict                  verdict = Verdict::Broken;
    double                   seconds = 0;
    int                      expectations = 0;  // made
    std::vector<std::string> failures;  // each failed expectation, as the summary says it
    std::string              message;   // the verdict's one line: the first failure, the bad input's message, ...
    std::string              summary;   // the run's summary (standard error), for a report of what did not hold
    bool                     expectsNothing = false;  // the run warned of no expectation
};

// The outcome of a run that ended so, whose summary is in summaryPath and
// results in outFolder; timedOut: it was killed for taking too long.
ScenarioOutcome ReadOutcome(const ScenarioFile& file, const ChildEnd& end, bool timedOut, double seconds,
                            const std::string& summaryPath, const std::string& outFolder, int timeoutSeconds);

}  // namespace host

#endif

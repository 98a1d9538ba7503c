// Runs a scenario against a module file: loads the module, takes it through
// its lifecycle, works the steps, checks the expectations, unloads it and
// checks what it left behind. Everything the report needs ends up in a
// RunOutcome (report/RunOutcome.h); a line per step goes to the summary stream
// as the run goes. A module that cannot be used throws BadModule
// (module/ModuleLifecycle.h).
#ifndef ZARIK_HOST_SCENARIO_RUNNER_H
#define ZARIK_HOST_SCENARIO_RUNNER_H

#include "module/ModuleLifecycle.h"
#include "calls/CallLog.h"
#include "report/RunOutcome.h"
#include "scenario/Scenario.h"
#include "session/ShellOpen.h"
#include "util/Trace.h"

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

class StepFeed;

// A run a step ended before its end (a ScenarioError of that step, which it
// is): record holds what the steps before it did, marked cut short, with
// the summary of them written.
struct RunCutShort : ScenarioError {
    RunCutShort(const ScenarioError& error, std::shared_ptr<RunOutcome> record)
        : ScenarioError(error), record(std::move(record)) {}
    std::shared_ptr<RunOutcome> record;
};

class ScenarioRunner {
public:
    // launcher starts the web addresses the module opens; empty: nothing is
    // started (every ShellExecuteA call is only recorded).
    // feed gives the user's steps; null: the scenario's own.
    // recordCalls: every host call is recorded on the session's tape, kept
    // in memory (the page reads it) unless LogCallsTo gives it a log.
    ScenarioRunner(const Scenario& scenario, std::string modulePath, std::ostream& summary, TraceCapture& trace,
           UrlLauncher launcher = {}, StepFeed* feed = nullptr, bool recordCalls = false);
    ~ScenarioRunner();

    // The recorded calls go to log as they are made, and the record's
    // callLog is log (run --calls).
    void LogCallsTo(std::shared_ptr<calls::CallLog> log);

    // Runs the whole scenario. Throws BadModule when the module cannot be
    // used, RunCutShort when a step ended it before its end.
    RunOutcome Run();
    // Each expect notes what it would hold to hold then (RunOutcome's
    // observed), for run --accept. Before Run().
    void Observe();
    // steps, the scenario's own (the caller's to change): each expect's
    // checks are let go once made, so that a whole floor's are not all held
    // to the end. Before Run().
    void SpendSteps(std::vector<Step>& steps);
    // plan and selection, the scenario's own (the caller's to change): the
    // run takes them rather than copies of them, leaving them empty. Before
    // Run().
    void SpendPlan(std::vector<Element>& plan, std::vector<std::string>& selection);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace host

#endif

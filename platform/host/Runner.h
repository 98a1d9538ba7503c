// Runs a scenario against a module file: loads the module, takes it through
// its lifecycle, works the steps, checks the expectations, unloads it and
// checks what it left behind. Everything the report needs ends up in a
// RunRecord; a line per step goes to the summary stream as the run goes.
#ifndef ZARIK_HOST_RUNNER_H
#define ZARIK_HOST_RUNNER_H

#include "DGControl.h"
#include "GSRootControl.h"
#include "HostSession.h"
#include "ShellOpen.h"
#include "Scenario.h"
#include "calls/CallTape.h"
#include "Trace.h"

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

class StepFeed;

// The module file is not one this host can use: exit status 2, nothing written.
struct BadModule : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ExpectationResult {
    std::string where;   // "/steps/4/expect/texts"
    int         step;    // from 1; 0 for the checks at the end
    bool        held;
    std::string detail;  // why it failed
};

struct LifecycleResult {
    std::string          name;
    std::optional<Int32> result;  // nothing: not called
};

// A picture a step asked for ({"picture": ...}): written into the out folder
// under fileName after the run.
struct Picture {
    std::string fileName;  // "step-7-palette.png", "step-7-plan.svg"
    std::string bytes;
};

// An undo or redo step taken: the titles of the named changes it took back
// or applied again, in the order it did.
struct UndoRedoTaken {
    int                      step = 0;
    bool                     redo = false;
    std::vector<std::string> titles;
};

struct RunRecord {
    std::string                    scenarioName;
    std::string                    description;
    std::string                    modulePath;
    CodePage                       codePage;  // the plan's texts' (Scenario::codePage)
    std::vector<Element>           planBefore;
    std::vector<Element>           planAfter;
    std::vector<std::string>       selectionBefore;
    std::vector<std::string>       selectionAfter;
    NamedChanges                   undo;
    NamedChanges                   redo;       // what could be redone at the end
    std::vector<UndoRedoTaken>     undoSteps;  // every undo and redo step taken
    std::vector<LifecycleResult>   lifecycle;
    std::string                    addOnName;
    std::string                    addOnDescription;
    std::vector<RegisteredMenu>    menus;
    std::optional<std::pair<UInt32, UInt32>> mdid;
    std::map<int, int>             callCounts;
    std::deque<CallRecord>         calls;
    std::vector<ShellOpen>         opens;
    std::vector<Problem>           problems;
    std::vector<gsroot::HandleInfo> leaks;
    std::vector<ExpectationResult> expectations;
    std::vector<InputRequest>      inputs;    // every point or line the module asked for
    std::vector<DrawnLine>         lines;     // align lines the user drew
    std::vector<dg::Alert>         alerts;    // every alert the module showed
    std::vector<Picture>           pictures;  // pictures the steps asked for
    std::string                    trace;
    // Every host call decoded (`run --calls`); null when not recorded.
    std::shared_ptr<const calls::CallTape> hostCalls;
    std::string                    hostCallLines;  // their compact lines, once the summary has shown them

    int FailedCount() const;
};

class Runner {
public:
    // launcher starts the web addresses the module opens; empty: nothing is
    // started (every ShellExecuteA call is only recorded).
    // feed gives the user's steps; null: the scenario's own.
    // recordCalls: every host call is recorded into the record's hostCalls.
    Runner(const Scenario& scenario, std::string modulePath, std::ostream& summary, TraceCapture& trace,
           UrlLauncher launcher = {}, StepFeed* feed = nullptr, bool recordCalls = false);
    ~Runner();

    // Runs the whole scenario. Throws BadModule when the module cannot be used.
    RunRecord Run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace host

#endif

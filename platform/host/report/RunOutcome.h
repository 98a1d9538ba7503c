// What one run of a scenario leaves behind, for everything written after it:
// the plans before and after, the undo history, the calls, the problems, the
// leaks, the expectations and the pictures. The run fills it (run/); the
// summary, the trace and the out folder are written from it (Report.h,
// ResultFile.h).
#ifndef ZARIK_HOST_RUN_OUTCOME_H
#define ZARIK_HOST_RUN_OUTCOME_H

#include "DGControl.h"
#include "GSRootControl.h"
#include "calls/CallLog.h"
#include "calls/CallTape.h"
#include "session/HostSession.h"
#include "session/PlanGeometry.h"
#include "session/ShellOpen.h"
#include "util/CodePage.h"
#include "util/JsonValue.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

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

// A run that a step ended before its end (a step the scenario got wrong for
// the moment it came in: a point nobody asked for, a click on a dialog not
// open): what the steps before it did is kept, marked so.
struct CutShort {
    int         step = 0;  // the step that could not be taken, from 1
    std::string where;     // its place, "/steps/3" (or within it)
    std::string message;   // what was wrong
};

// What an expect would hold to hold at its moment (run --accept): its place
// ("/steps/4/expect", "/expectAtEnd") and, key by key, the values its checks
// saw (checks/Checks.h, ObserveChecks).
struct ObservedExpect {
    std::string                                      where;
    std::vector<std::pair<std::string, OrderedJson>> values;
};

struct RunOutcome {
    std::string                    scenarioName;
    std::string                    description;
    std::string                    modulePath;
    CodePage                       codePage;  // the plan's texts' (Scenario::codePage)
    std::shared_ptr<const PlanGeometry> geometry;  // a drawing's (Scenario::geometry); none: boxes
    // The plan at the end, every element; planBefore, the elements the run
    // changed (any of their values) as they were at the start, in plan order:
    // every other element was as planAfter holds it.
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
    std::vector<std::string>       trace;  // the module's trace, in the pieces it was kept in

    // The trace whole.
    std::string Trace() const;
    // Every host call decoded (`run --calls`), on disk; null when not recorded.
    std::shared_ptr<const calls::CallLog> callLog;
    bool                           picturesAsked = false;  // the plan pictures drawn whatever the plan's size
    std::optional<CutShort>        cutShort;       // set when a step ended the run before its end
    std::vector<ObservedExpect>    observed;       // each expect's observation, when the run observes (--accept)

    int FailedCount() const;
};

// The whole plan at the start: planAfter, each element the run changed as
// planBefore holds it.
std::vector<Element> WholePlanBefore(const RunOutcome& record);

// "handle #12, 24 bytes: memo of t1 (step 3)".
std::string LeakText(const gsroot::HandleInfo& leak);

}  // namespace host

#endif

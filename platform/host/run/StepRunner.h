// One run of a scenario as the runner and the page drive it: the session,
// the summary, the record being filled, the calls into the module, and the
// scripted user's cursor over the steps. A step sees it as its StepContext
// (steps/StepContext.h), a check only through its view (checks/Checks.h).
//
// The steps are one queue with one cursor. The runner's loop takes the next
// step and runs it; when the module waits for the user -- an input it asks
// for (host entry 72) or a modal dialog it runs -- the host takes the next
// steps from the same cursor right there, inside the module's call, until
// one of them ends the wait. A step that finds something wrong with the
// scenario throws a ScenarioError; the run then cancels every input still
// pending, takes no more steps, lets the module return, and ends with that
// error once the module is unloaded.
#ifndef ZARIK_HOST_STEP_RUNNER_H
#define ZARIK_HOST_STEP_RUNNER_H

#include "report/RunOutcome.h"
#include "run/Journal.h"
#include "run/steps/StepContext.h"
#include "scenario/Scenario.h"
#include "util/Trace.h"

#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace host {

// The element changes of one named change the summary shows; the rest are
// counted.
constexpr size_t NamedChangeLinesShown = 20;

class StepRunner;

// Where the user's steps come from: a scenario file's steps, all there from
// the start, or a live user's, which come one at a time (zarik-host serve).
// Every call is made on the thread that runs the module.
class StepFeed {
public:
    virtual ~StepFeed() = default;
    // The next step, or null when there are no more (the file's end, the
    // user gone). May wait for the user. A step stays valid for the run.
    virtual const Step* Next(StepRunner& run) = 0;
    // A step found wrong when its turn came. True: the feed drops it and the
    // steps go on; false (a file's step): the run stops with it.
    virtual bool Drop(const Step& step, const ScenarioError& error, StepRunner& run);
    // After each step taken (also one taken while the module waits).
    virtual void Taken(const Step& step, StepRunner& run);
    // The button the user chooses for an alert; none: button 1.
    virtual std::optional<Int32> ChooseButton(const dg::Alert& alert, StepRunner& run);
};

// A scenario's own steps, in order.
class ScenarioSteps : public StepFeed {
public:
    explicit ScenarioSteps(const std::vector<Step>& steps) : steps(steps) {}
    const Step* Next(StepRunner&) override { return next < steps.size() ? &steps[next++] : nullptr; }
    // Once taken, an expect's checks are let go (what they expected: at a
    // whole floor as large as the plan), when the steps are spendable.
    void Taken(const Step& step, StepRunner& run) override;
    // spendable is the very vector of steps this feed gives (the caller owns
    // it and needs an expect's checks no more once made).
    void SpendFrom(std::vector<Step>& spendable);

private:
    const std::vector<Step>& steps;
    std::vector<Step>*       spendable = nullptr;
    size_t                   next = 0;
};

class StepRunner : public StepContext {
public:
    // feed: where the steps come from; null: the scenario's own.
    StepRunner(const Scenario& scenario, std::ostream& out, TraceCapture& trace, RunOutcome& record,
             StepFeed* feed = nullptr);
    // The scenario's own steps, which are spendable (ScenarioSteps::SpendFrom).
    ScenarioSteps& OwnSteps() { return ownSteps; }

    const Scenario&              scenario;
    TraceCapture&                trace;
    RunOutcome&                   record;
    std::unique_ptr<HostSession> session;

    HostSession&       Session() override { return *session; }
    const std::string& ScenarioName() const override { return scenario.name; }
    CodePage           PlanCodePage() const override { return scenario.codePage; }
    const PlanGeometry* Geometry() const override { return scenario.geometry.get(); }

    // ---- calls into the module -----------------------------------------------

    std::string ResModuleName(GSResModule module);

    // ---- the steps -------------------------------------------------------------

    // Takes steps from the cursor: all that are left (until null), or until
    // until is done. Stops for good at the first step that throws.
    void RunSteps(ModuleWait* until = nullptr);
    ModuleWait* Waiting() override { return waits.empty() ? nullptr : waits.back(); }
    void        RequireNoWait(const Step& step, const std::string& action) override;
    size_t      Taken() const override { return taken.size(); }
    StepFeed&   Feed() { return *feed; }
    void        ShowReturn(const Step& step, size_t takenBefore) override;
    bool        Stopped() const { return stop != nullptr; }
    void        ShowOpens() override;
    void        ShowNamedChanges(size_t changesBefore) override;
    void        ShowNamedChange(const std::string& heading, const NamedChange& change, bool back) override;
    // The error that stopped the steps, thrown again; nothing when none did.
    void RethrowStop() const;
    // The number of the step whose error stopped the steps (0: none did).
    int StoppedAt() const { return stopStep; }

    // The session's input provider and DG's modal driver: both take the next
    // steps until the wait ends. Nothing is thrown out of either.
    InputAnswer               AnswerInput(const InputRequest& request) noexcept;
    std::optional<dg::Action> DriveModal(const dg::DialogSnapshot& dialog) noexcept;

    dg::DialogSnapshot DialogFor(const Step& step, const std::optional<std::string>& title,
                                 const std::string& action) override;

    // ---- expectations ------------------------------------------------------------

    // Takes the journal's window and makes every check of expect, each noted
    // in the record; atEnd: expectAtEnd's.
    CheckCount Check(const Expectations& expect, int step, bool atEnd);
    CheckCount Check(const Expectations& expect, int step) override { return Check(expect, step, false); }
    void       Note(int step, const std::string& where, bool held, const std::string& detail) override;
    void       Keep(Picture picture) override { record.pictures.push_back(std::move(picture)); }
    void       Keep(UndoRedoTaken taken) override { record.undoSteps.push_back(std::move(taken)); }

    // What happened since the previous expect.
    Journal journal;
    // Each expect also notes what it would hold to hold now, into the
    // record's observed (run --accept).
    bool observe = false;

private:
    // Calls into the module with the host's resource module current, and
    // makes it current again if the module left another one current. A call
    // made while the module waits inside a host entry finds the module's
    // choice current, and gets it back afterwards.
    void CallModuleWith(const std::string& what, const std::function<void()>& call) override;

    // error, the step's, with the problems earlier steps noted since the
    // previous expect: "... (after /steps/3: no menu has an item ...)".
    ScenarioError WithEarlierProblems(const ScenarioError& error, int step);

    ScenarioSteps            ownSteps;
    StepFeed*                feed;
    std::vector<int>         taken;  // the numbers of the steps taken, in order
    size_t                   opensShown = 0;
    std::vector<ModuleWait*> waits;
    std::exception_ptr       stop;
    int                      stopStep = 0;
    int                      moduleDepth = 0;
};

}  // namespace host

#endif

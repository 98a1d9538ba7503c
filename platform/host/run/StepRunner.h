// One run of a scenario as its steps and checks see it: the session, the
// summary, the record being filled, the calls into the module, and the
// scripted user's cursor over the steps.
//
// The steps are one queue with one cursor. The runner's loop takes the next
// step and runs it; when the module waits for the user -- an input it asks
// for (host entry 72) or a modal dialog it runs -- the host takes the next
// steps from the same cursor right there, inside the module's call, until
// one of them ends the wait. A step that finds something wrong with the
// scenario throws a ScenarioError; the run then cancels every input still
// pending, takes no more steps, lets the module return, and ends with that
// error once the module is unloaded.
#ifndef ZARIK_HOST_RUN_STATE_H
#define ZARIK_HOST_RUN_STATE_H

#include "run/Journal.h"
#include "report/RunRecord.h"
#include "scenario/Scenario.h"
#include "util/Trace.h"

#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace host {

class RunState;

// Where the user's steps come from: a scenario file's steps, all there from
// the start, or a live user's, which come one at a time (zarik-host serve).
// Every call is made on the thread that runs the module.
class StepFeed {
public:
    virtual ~StepFeed() = default;
    // The next step, or null when there are no more (the file's end, the
    // user gone). May wait for the user. A step stays valid for the run.
    virtual const Step* Next(RunState& run) = 0;
    // A step found wrong when its turn came. True: the feed drops it and the
    // steps go on; false (a file's step): the run stops with it.
    virtual bool Drop(const Step& step, const ScenarioError& error, RunState& run);
    // After each step taken (also one taken while the module waits).
    virtual void Taken(const Step& step, RunState& run);
    // The button the user chooses for an alert; none: button 1.
    virtual std::optional<Int32> ChooseButton(const dg::Alert& alert, RunState& run);
};

// A scenario's own steps, in order.
class ScenarioSteps : public StepFeed {
public:
    explicit ScenarioSteps(const std::vector<Step>& steps) : steps(steps) {}
    const Step* Next(RunState&) override { return next < steps.size() ? &steps[next++] : nullptr; }

private:
    const std::vector<Step>& steps;
    size_t                   next = 0;
};

class RunState {
public:
    // feed: where the steps come from; null: the scenario's own.
    RunState(const Scenario& scenario, std::ostream& out, TraceCapture& trace, RunRecord& record,
             StepFeed* feed = nullptr);

    const Scenario&              scenario;
    std::ostream&                out;     // the summary
    TraceCapture&                trace;
    RunRecord&                   record;
    std::unique_ptr<HostSession> session;

    Problems& problems() { return session->problems(); }

    // ---- calls into the module -----------------------------------------------

    std::string ResModuleName(GSResModule module);

    // Calls into the module with the host's resource module current, and
    // makes it current again if the module left another one current. A call
    // made while the module waits inside a host entry finds the module's
    // choice current, and gets it back afterwards.
    template <typename Call>
    auto CallModule(const std::string& what, Call call) -> decltype(call())
    {
        const GSResModule before = rsManager.CurrentResModule();
        if (before != gsroot::HostResModule) {
            if (moduleDepth == 0)
                problems().Add(ResModuleName(before) + " was current before " + what + ", not the host's");
            rsManager.SetResModule(gsroot::HostResModule);
        }
        struct Depth {
            int& depth;
            explicit Depth(int& depth) : depth(depth) { ++depth; }
            ~Depth() { --depth; }
        } depth(moduleDepth);
        auto result = call();
        const GSResModule after = rsManager.CurrentResModule();
        if (after != gsroot::HostResModule)
            problems().Add(what + " left " + ResModuleName(after) + " current");
        rsManager.SetResModule(moduleDepth > 1 ? before : gsroot::HostResModule);
        return result;
    }

    // ---- the steps -------------------------------------------------------------

    // What the module waits for while the user takes steps.
    struct Wait {
        enum class Kind { Input, Modal };
        Kind                       kind = Kind::Input;
        const InputRequest*        input = nullptr;  // Input
        std::optional<InputAnswer> answer;           // Input: set by the step that answers it
        Int16                      dialogId = 0;     // Modal
        std::string                title;            // Modal

        bool Done() const;
    };

    // Takes steps from the cursor: all that are left (until null), or until
    // until is done. Stops for good at the first step that throws.
    void RunSteps(Wait* until = nullptr);
    // The innermost wait, or null when the module waits for nothing.
    Wait* Waiting() { return waits.empty() ? nullptr : waits.back(); }
    // "a point: \"Enter...\"", "the modal dialog \"About\" to close".
    static std::string WaitText(const Wait& wait);
    // Throws the ScenarioError "<action>, but the module waits for ..." when
    // it waits for anything.
    void RequireNoWait(const Step& step, const std::string& action);
    // The steps taken so far; a step's handler sees its own among them.
    size_t Taken() const { return taken.size(); }
    StepFeed& Feed() { return *feed; }
    // After a call into the module has returned to step: writes "step 3
    // returns, after steps 4 to 6:" when steps were taken inside it (since
    // the cursor stood at takenBefore), and makes step the current one again.
    void ShowReturn(const Step& step, size_t takenBefore);
    bool Stopped() const { return stop != nullptr; }
    // A line for each of the module's ShellExecuteA calls not shown yet.
    void ShowOpens();
    // The named changes closed since there were changesBefore, each with
    // what it changed: texts before -> after, moves.
    void ShowNamedChanges(size_t changesBefore);
    // One named change under heading ("named change", "undone"), each
    // element change on a line; back: as an undo takes it back, the latest
    // first, from its after to its before.
    void ShowNamedChange(const std::string& heading, const NamedChange& change, bool back);
    // The error that stopped the steps, thrown again; nothing when none did.
    void RethrowStop() const;

    // The session's input provider and DG's modal driver: both take the next
    // steps until the wait ends. Nothing is thrown out of either.
    InputAnswer               AnswerInput(const InputRequest& request) noexcept;
    std::optional<dg::Action> DriveModal(const dg::DialogSnapshot& dialog) noexcept;

    // The open dialog a step acts on: the newest one with the title, or the
    // newest of all. Throws a ScenarioError naming action when there is none,
    // or when a modal dialog other than it holds the user.
    dg::DialogSnapshot DialogFor(const Step& step, const std::optional<std::string>& title,
                                 const std::string& action);

    // ---- expectations ------------------------------------------------------------

    void Note(int step, const std::string& where, bool held, const std::string& detail);

    // What happened since the previous expect.
    Journal journal;

private:
    // error, the step's, with the problems earlier steps noted since the
    // previous expect: "... (after /steps/3: no menu has an item ...)".
    ScenarioError WithEarlierProblems(const ScenarioError& error, int step);

    ScenarioSteps      ownSteps;
    StepFeed*          feed;
    std::vector<int>   taken;  // the numbers of the steps taken, in order
    size_t             opensShown = 0;
    std::vector<Wait*> waits;
    std::exception_ptr stop;
    int                moduleDepth = 0;
};

// "handle #12, 24 bytes: memo of t1 (step 3)".
std::string LeakText(const gsroot::HandleInfo& leak);

}  // namespace host

#endif

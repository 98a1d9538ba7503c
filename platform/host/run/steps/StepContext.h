// What a step's handler works with, and all it sees of the run: the session,
// the summary, the calls into the module, what the module waits for and the
// steps taken so far, the checks of an expect, and the parts of the run's
// record a step adds to. The step runner (run/StepRunner.h) gives it.
#ifndef ZARIK_HOST_STEP_CONTEXT_H
#define ZARIK_HOST_STEP_CONTEXT_H

#include "DGControl.h"
#include "report/RunOutcome.h"
#include "scenario/Scenario.h"
#include "session/HostSession.h"
#include "util/CodePage.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace host {

// What the module waits for while the user takes steps.
struct ModuleWait {
    enum class Kind { Input, Modal };
    Kind                       kind = Kind::Input;
    const InputRequest*        input = nullptr;  // Input
    std::optional<InputAnswer> answer;           // Input: set by the step that answers it
    Int16                      dialogId = 0;     // Modal
    std::string                title;            // Modal

    bool Done() const;
};

// "a point: \"Enter...\"", "the modal dialog \"About\" to close".
std::string WaitText(const ModuleWait& wait);

// The checks an expect made, and how many of them failed.
struct CheckCount {
    size_t made = 0;
    size_t failed = 0;
};

class StepContext {
public:
    explicit StepContext(std::ostream& out) : out(out) {}
    virtual ~StepContext() = default;
    StepContext(const StepContext&) = delete;
    StepContext& operator=(const StepContext&) = delete;

    std::ostream& out;  // the summary

    virtual HostSession&       Session() = 0;
    Problems&                  problems() { return Session().problems(); }
    virtual const std::string& ScenarioName() const = 0;
    // The code page the plan's texts are held in (a drawing's; else UTF-8 as given), for what shows them.
    virtual CodePage PlanCodePage() const = 0;
    // What a drawing's elements look like; none for a plan of boxes.
    virtual const PlanGeometry* Geometry() const = 0;

    // ---- calls into the module -------------------------------------------------

    // Calls into the module with the host's resource module current (and
    // current again after it, the module's leaving another one current a
    // problem); what names the call for problems.
    template <typename Call>
    auto CallModule(const std::string& what, Call call) -> decltype(call())
    {
        std::optional<decltype(call())> result;
        CallModuleWith(what, [&] { result.emplace(call()); });
        return std::move(*result);
    }

    // ---- the steps and the module's waits ----------------------------------------

    // The innermost wait, or null when the module waits for nothing.
    virtual ModuleWait* Waiting() = 0;
    // Throws the ScenarioError "<action>, but the module waits for ..." when
    // it waits for anything.
    virtual void RequireNoWait(const Step& step, const std::string& action) = 0;
    // The steps taken so far; a step's handler sees its own among them.
    virtual size_t Taken() const = 0;
    // After a call into the module has returned to step: writes "step 3
    // returns, after steps 4 to 6:" when steps were taken inside it (since
    // there were takenBefore), and makes step the current one again.
    virtual void ShowReturn(const Step& step, size_t takenBefore) = 0;
    // A line for each of the module's ShellExecuteA calls not shown yet.
    virtual void ShowOpens() = 0;
    // The named changes closed since changesBefore were applied (a
    // WorkMark's changes), each with
    // what it changed: texts before -> after, moves.
    virtual void ShowNamedChanges(size_t changesBefore) = 0;
    // One named change under heading ("named change", "undone"), each
    // element change on a line; back: as an undo takes it back, the latest
    // first, from its after to its before.
    virtual void ShowNamedChange(const std::string& heading, const NamedChange& change, bool back) = 0;
    // The open dialog a step acts on: the newest one with the title, or the
    // newest of all. Throws a ScenarioError naming action when there is none,
    // or when a modal dialog other than it holds the user.
    virtual dg::DialogSnapshot DialogFor(const Step& step, const std::optional<std::string>& title,
                                         const std::string& action) = 0;

    // ---- expectations and the record -------------------------------------------

    // Makes every check of expect (step's), each noted in the record.
    virtual CheckCount Check(const Expectations& expect, int step) = 0;
    // One expectation a step makes of its own (a click delivered, a tooltip).
    virtual void Note(int step, const std::string& where, bool held, const std::string& detail) = 0;
    // A picture for the out folder; an undo or redo step taken.
    virtual void Keep(Picture picture) = 0;
    virtual void Keep(UndoRedoTaken taken) = 0;

protected:
    virtual void CallModuleWith(const std::string& what, const std::function<void()>& call) = 0;
};

}  // namespace host

#endif

/*
 * Works steps one at a time against the loaded module: RunSteps takes each from the feed, runs it
 * by its kind and keeps the first failure in stop. While a module call waits for an input or a
 * modal dialog, AnswerInput or DriveModal enters RunSteps again from inside that call, so loops
 * nest and share the taken steps, the open waits and stop. Once stop is set, no loop at any depth
 * takes another step, and RethrowStop hands the failure on after the shut-down. Check holds the
 * state of the session and what was gathered for this check against an expect's checks and adds
 * the results to the record.
 */
#include "run/StepRunner.h"

#include "run/checks/Checks.h"
#include "run/steps/Steps.h"
#include "util/NumberText.h"
#include "util/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace host {

// By default a step that fails is not dropped, so RunSteps turns its error into the end of the
// run.
bool StepFeed::Drop(const Step&, const ScenarioError&, StepRunner&)
{
    return false;
}

void StepFeed::Taken(const Step&, StepRunner&)
{
}

// Buttons count from 1, so an alert gets its first button unless a feed overrides this.
std::optional<Int32> StepFeed::ChooseButton(const dg::Alert&, StepRunner&)
{
    return 1;
}

void ScenarioSteps::Taken(const Step& step, StepRunner&)
{
    // Without SpendFrom the scenario stays untouched, and steps of other kinds keep their value.
    if (spendable == nullptr || step.kind != "expect" || spendable->empty())
        return;
    const Step* first = spendable->data();
    // The step's address gives its index: a step at first + 3 empties element 3. A step from
    // elsewhere is left alone. Only the value goes, as the kind is still read after the run, when
    // ScenarioRunner looks for expect steps.
    if (&step >= first && &step < first + spendable->size())
        (*spendable)[(size_t)(&step - first)].value = Expectations{};
}

void ScenarioSteps::SpendFrom(std::vector<Step>& steps)
{
    // Only the very vector this feed reads from is accepted, compared by address; an equal copy is
    // ignored and nothing is spent.
    if (&steps == &this->steps)
        spendable = &steps;
}

// A feed passed in is only pointed to, so it has to outlive the run; with null the runner points
// at its own member ownSteps.
StepRunner::StepRunner(const Scenario& scenario, std::ostream& out, TraceCapture& trace, RunOutcome& record,
                   StepFeed* feed)
    : StepContext(out), scenario(scenario), trace(trace), record(record), ownSteps(scenario.steps),
      feed(feed != nullptr ? feed : &ownSteps)
{
}

std::string StepRunner::ResModuleName(GSResModule module)
{
    std::string name = "resource module " + Hex32((UInt32)module);
    if (module == session->ModuleInstance())
        name += " (the module's own)";
    return name;
}

// Makes the host's resource module current for the call, notes a problem when the call leaves
// another one current, and then puts the right one back. Calls nest when a step calls the module
// while an outer call still waits in a dialog or for an input.
void StepRunner::CallModuleWith(const std::string& what, const std::function<void()>& call)
{
    const GSResModule before = rsManager.CurrentResModule();
    if (before != gsroot::HostResModule) {
        // Inside an outer call the module may have its own resource module current for good
        // reason, so only a call from depth 0 reports it.
        if (moduleDepth == 0)
            problems().Add(ResModuleName(before) + " was current before " + what + ", not the host's");
        rsManager.SetResModule(gsroot::HostResModule);
    }
    // The destructor counts down even when call throws, so the depth stays true for the calls that
    // follow.
    struct Depth {
        int& depth;
        explicit Depth(int& depth) : depth(depth) { ++depth; }
        ~Depth() { --depth; }
    } depth(moduleDepth);
    call();
    const GSResModule after = rsManager.CurrentResModule();
    if (after != gsroot::HostResModule)
        problems().Add(what + " left " + ResModuleName(after) + " current");
    // This call is still counted here: 1 is the outermost and ends on the host's module, while a
    // deeper one gives the interrupted outer call back what it had current.
    rsManager.SetResModule(moduleDepth > 1 ? before : gsroot::HostResModule);
}

// ---- the steps -----------------------------------------------------------------

namespace {

// Where a problem was noted, as a message names it: the step's pointer.
std::string ProblemPlace(int step)
{
    // Steps count from 1 but pointers from 0, so step 3 is "/steps/2"; 0 stands for start-up and
    // the shut-down's -1 for the rest.
    return step > 0 ? "/steps/" + std::to_string(step - 1) : step == 0 ? "start-up" : "shut-down";
}

// A problem's text for a message about another step: the host's own text,
// cut when long (what it quotes is cut already; this bounds the rest).
std::string ProblemExcerpt(const std::string& text)
{
    if (text.size() <= SentenceSize.whole)
        return text;
    size_t cut = SentenceSize.shown;
    // Continuation bytes have the form 10xxxxxx. With C3 A9 and the cut on A9, it moves back to
    // C3, and the whole character is left out.
    while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80)  // not inside a UTF-8 sequence
        --cut;
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

ScenarioError StepRunner::WithEarlierProblems(const ScenarioError& error, int step)
{
    // A step often fails because an earlier one did nothing (a pick of an
    // item no menu has, a click not delivered): the problems the earlier
    // steps noted since the previous expect, the latest few, go with it.
    constexpr size_t shown = 3;
    std::vector<Problem> earlier;
    // The failing step's own problems are passed over, since the message is about what went before
    // it.
    for (Problem& problem : journal.ProblemsSince(problems()))
        if (problem.step != step)
            earlier.push_back(std::move(problem));
    if (earlier.empty())
        return error;
    std::string after;
    // With five earlier problems first is 2: those at 2, 3 and 4 are quoted and the text ends with
    // "and 2 problems before these".
    const size_t first = earlier.size() > shown ? earlier.size() - shown : 0;
    for (size_t i = first; i < earlier.size(); ++i)
        after += (after.empty() ? "" : "; ") + ProblemPlace(earlier[i].step) + ": " + ProblemExcerpt(earlier[i].text);
    if (first > 0)
        after += "; and " + std::to_string(first) + " problem" + (first == 1 ? "" : "s") + " before these";
    return ScenarioError(error.where, std::string(error.what()) + " (after " + after + ")");
}

// With until null the loop runs until the feed has no more steps; with a wait it also ends as soon
// as that wait is done, which lets the module's call return.
void StepRunner::RunSteps(ModuleWait* until)
{
    while (!stop && !(until != nullptr && until->Done())) {
        const Step* step = feed->Next(*this);
        if (step == nullptr)
            break;
        // Running the step may nest another loop that appends to taken, so a dropped step is
        // erased by its position and not as the last entry.
        const size_t position = taken.size();
        taken.push_back(step->number);
        problems().SetStep(step->number);
        bool dropped = false;
        try {
            const StepKind* kind = FindStepKind(step->kind);
            if (kind == nullptr)
                throw ScenarioError(step->where, "no step kind " + QuotedExcerpt(step->kind));
            kind->run(*step, *this);
        } catch (const ScenarioError& error) {
            // A live user's step that does not fit the moment is not taken.
            dropped = !stop && feed->Drop(*step, error, *this);
            if (dropped)
                taken.erase(taken.begin() + (long)position);
            else if (!stop) {
                // Kept rather than thrown, because this loop may run beneath the module's own
                // call, under AnswerInput or DriveModal, which are noexcept. A failure in a nested
                // loop is already in stop and is not replaced by a later one.
                stop = std::make_exception_ptr(WithEarlierProblems(error, step->number));
                stopStep = step->number;
            }
        } catch (...) {
            if (!stop) {
                stop = std::current_exception();
                stopStep = step->number;
            }
        }
        ShowOpens();
        // Comes after the step has run, as the feed may empty an expect's checks here.
        if (!dropped)
            feed->Taken(*step, *this);
    }
}

void StepRunner::ShowOpens()
{
    const std::vector<ShellOpen>& opens = session->Opens();
    // opensShown persists between calls, so an open already printed by a nested loop or an earlier
    // step is not printed again.
    for (; opensShown < opens.size(); ++opensShown) {
        const ShellOpen& open = opens[opensShown];
        out << "  shell: " << (open.verb ? QuotedExcerpt(*open.verb) : std::string("(no verb)")) << " "
            << QuotedExcerpt(open.file, SentenceSize)
            << ": " << open.outcome << "\n";
    }
}

void StepRunner::RequireNoWait(const Step& step, const std::string& action)
{
    if (const ModuleWait* wait = Waiting())
        throw ScenarioError(step.where, action + ", but the module waits for " + WaitText(*wait));
}

// takenBefore is the size of taken before the module was called, this step included. If step 4
// opens a dialog that steps 5 to 7 work, the line reads "step 4 returns, after steps 5 to 7:";
// with nothing nested, no line is written.
void StepRunner::ShowReturn(const Step& step, size_t takenBefore)
{
    problems().SetStep(step.number);  // what follows is this step's again
    if (taken.size() <= takenBefore)
        return;
    const int first = taken[takenBefore];
    const int last = taken.back();
    out << "step " << step.number << " returns, after step" << (first == last ? " " : "s ") << first
        << (first == last ? "" : " to " + std::to_string(last)) << ":\n";
}

namespace {

// "\"Room\" -> \"ROOM\"": a text before and after, a long one by the piece
// where the two differ.
std::string TextsSideBySide(const std::optional<std::string>& from, const std::optional<std::string>& to)
{
    if (from && to) {
        const auto [before, after] = QuotedDifference(*from, *to);
        return before + " -> " + after;
    }
    return (from ? QuotedExcerpt(*from) : "no text") + " -> " + (to ? QuotedExcerpt(*to) : "no text");
}

}  // namespace

void StepRunner::ShowNamedChanges(size_t changesBefore)
{
    const NamedChanges& closed = session->undo().Closed();
    for (size_t i = session->undo().ClosedSince(changesBefore); i < closed.size(); ++i)
        ShowNamedChange("named change", closed[i], false);
}

// With back the change is shown as undone: before and after swap places, and the elements are
// listed from the last change to the first.
void StepRunner::ShowNamedChange(const std::string& heading, const NamedChange& change, bool back)
{
    out << "  " << heading << " " << QuotedExcerpt(change.title) << (change.changes.empty() ? ": no changes" : "") << "\n";
    auto show = [&](const ElementChange& element) {
        out << "    " << element.Id(session->plan()) << ": ";
        if (element.boxBefore() && element.boxAfter()) {
            // For a box whose xMin went from 0 to 500, the move shows 500 in x, and -500 with
            // back. Only the minimum corner is compared.
            const Box& from = back ? *element.boxAfter() : *element.boxBefore();
            const Box& to = back ? *element.boxBefore() : *element.boxAfter();
            out << "moved by " << PointText({to.xMin - from.xMin, to.yMin - from.yMin, 0}) << "\n";
        } else {
            out << TextsSideBySide(back ? element.after() : element.before(), back ? element.before() : element.after())
                << "\n";
        }
    };
    // A whole floor's command changes every element: the summary names the
    // first ones, as a reader reads it, and result.json's undo holds each.
    const size_t count = std::min(change.changes.size(), NamedChangeLinesShown);
    if (back)
        std::for_each(change.changes.rbegin(), change.changes.rbegin() + (std::ptrdiff_t)count, show);
    else
        std::for_each(change.changes.begin(), change.changes.begin() + (std::ptrdiff_t)count, show);
    if (change.changes.size() > count)
        out << "    and " << change.changes.size() - count << " more (result.json holds every change)\n";
}

// Does nothing when no step failed. ScenarioRunner calls it after the shut-down, so that the
// module is unloaded before the error travels on.
void StepRunner::RethrowStop() const
{
    if (stop)
        std::rethrow_exception(stop);
}

// Called while the module waits for the user: works further steps until one puts an answer in the
// wait. If the steps run out or the run stops first, the empty answer cancels the input.
InputAnswer StepRunner::AnswerInput(const InputRequest& request) noexcept
{
    try {
        ModuleWait wait;
        wait.kind = ModuleWait::Kind::Input;
        // The request is only pointed to, and the wait itself lives in this frame; both are valid
        // just while the nested loop runs, hence the pop right after it.
        wait.input = &request;
        out << "  the module waits for " << WaitText(wait) << "\n";
        if (stop)
            return InputAnswer{};  // the run is stopping: every input is cancelled
        waits.push_back(&wait);
        RunSteps(&wait);
        waits.pop_back();
        if (wait.answer)
            return *wait.answer;
        if (!stop)
            problems().Add("the scenario ended while the module waited for " + WaitText(wait));
    } catch (...) {
        waits.clear();  // only the summary can fail here, outside any step
        if (!stop)
            stop = std::current_exception();
    }
    return InputAnswer{};
}

// The nested steps act on the dialog themselves, so no action is ever handed back to DG: the
// result is empty on every path.
std::optional<dg::Action> StepRunner::DriveModal(const dg::DialogSnapshot& dialog) noexcept
{
    try {
        ModuleWait wait;
        wait.kind = ModuleWait::Kind::Modal;
        wait.dialogId = dialog.id;
        wait.title = dialog.title;
        out << "  the module waits for " << WaitText(wait) << "\n";
        if (stop)
            return std::nullopt;  // DG closes it with its close box
        waits.push_back(&wait);
        RunSteps(&wait);
        waits.pop_back();
        if (!wait.Done() && !stop)
            problems().Add("the scenario ended while the module waited for " + WaitText(wait));
    } catch (...) {
        waits.clear();
        if (!stop)
            stop = std::current_exception();
    }
    // Either the steps closed it, or DG closes it now with its close box.
    return std::nullopt;
}

// Finds the dialog a step means, or throws a ScenarioError that says why there is none. Without a
// title the last open dialog is meant; with one, the last that bears exactly this title.
dg::DialogSnapshot StepRunner::DialogFor(const Step& step, const std::optional<std::string>& title,
                                       const std::string& action)
{
    const std::vector<Int16> open = dg::OpenDialogs();
    std::optional<dg::DialogSnapshot> found;
    std::string titles;
    for (Int16 id : open) {
        std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(id);
        if (!dialog)
            continue;
        titles += (titles.empty() ? "" : ", ") + QuotedExcerpt(dialog->title);
        if (!title || dialog->title == *title)
            found = dialog;  // the newest one that fits
    }
    const std::string on = action + (title ? " on " + QuotedExcerpt(*title) : std::string());
    if (!found) {
        if (open.empty())
            throw ScenarioError(step.where, on + ", but no dialog is open");
        throw ScenarioError(step.where, on + ", but no open dialog has this title (open: " + titles + ")");
    }
    // A modal dialog holds the user: nothing else takes clicks while it runs.
    for (auto wait = waits.rbegin(); wait != waits.rend(); ++wait)
        if ((*wait)->kind == ModuleWait::Kind::Modal) {
            if ((*wait)->dialogId != found->id)
                throw ScenarioError(step.where, on + ", but the module waits for " + WaitText(**wait));
            // Only the innermost modal wait decides, input waits above it being passed over; an
            // outer modal dialog is itself held by the inner one.
            break;
        }
    return *found;
}

// ---- expectations ------------------------------------------------------------------

CheckCount StepRunner::Check(const Expectations& expect, int step, bool atEnd)
{
    // Taken once per check, so that the observed values and the checks below are made from the
    // same window.
    const ExpectWindow window = journal.Take(trace, *session, record.alerts);
    const CheckView view{*session, record, window};
    if (observe)
        record.observed.push_back({expect.where, ObserveChecks(expect, view, atEnd)});
    CheckCount count;
    for (const ExpectationResult& result : MakeChecks(expect, view, step, atEnd)) {
        Note(result.step, result.where, result.held, result.detail);
        ++count.made;
        count.failed += result.held ? 0 : 1;
    }
    return count;
}

// Each result goes into the record, but only a failed one gets a line in the summary. The checks
// at the end come with step 0.
void StepRunner::Note(int step, const std::string& where, bool held, const std::string& detail)
{
    record.expectations.push_back({where, step, held, detail});
    if (!held)
        out << (step > 0 ? "step " + std::to_string(step) : std::string("at the end")) << ": expectation " << where
            << " failed: " << detail << "\n";
}

}  // namespace host

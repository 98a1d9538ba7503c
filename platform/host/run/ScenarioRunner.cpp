#include "run/ScenarioRunner.h"

#include "entries/EntryTable.h"
#include "module/ModuleLifecycle.h"
#include "run/StepRunner.h"
#include "run/checks/Checks.h"
#include "session/ErrorCodes.h"
#include "session/HandleTags.h"
#include "session/SessionScope.h"
#include "util/Text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {

struct ScenarioRunner::Impl {
    const Scenario&                  scenario;
    std::string                      modulePath;
    UrlLauncher                      launcher;
    RunOutcome                        record;
    StepRunner                         run;
    std::optional<SessionScope>      scope;   // the session's hooks, from Run() on
    std::unique_ptr<ModuleLifecycle> module;  // made with the session
    bool                             recordCalls;
    bool                             ownSteps;  // the scenario's own steps, no live user's
    std::shared_ptr<calls::CallTape> tape;    // with recordCalls, from Run() on
    std::shared_ptr<calls::CallLog>  callLog; // where the tape's calls go, if anywhere
    std::vector<Element>*            spentPlan = nullptr;  // the plan to take, not copy (SpendPlan)
    std::vector<std::string>*        spentSelection = nullptr;

    Impl(const Scenario& scenario, std::string modulePath, std::ostream& out, TraceCapture& trace,
         UrlLauncher launcher, StepFeed* feed, bool recordCalls)
        : scenario(scenario), modulePath(std::move(modulePath)), launcher(std::move(launcher)),
          run(scenario, out, trace, record, feed), recordCalls(recordCalls), ownSteps(feed == nullptr)
    {
    }

    Problems& problems() { return run.problems(); }

    void StartUp()
    {
        const ModuleLifecycle::StartUp answers = module->Start(scenario.environmentCode);
        record.lifecycle.push_back({"DescribeAddOn", answers.described});
        record.addOnName = answers.name;
        record.addOnDescription = answers.description;
        record.lifecycle.push_back({"RegisterInterface", answers.registered});
        record.lifecycle.push_back({"Initialize", answers.initialized});
        ReadModuleId();
        SummarizeStartUp();
    }

    void ReadModuleId()
    {
        try {
            std::optional<gsroot::Resource> mdid =
                gsroot::FindModuleResource(module->Module().Instance(), FourCC("MDID"), 32500);
            if (!mdid) {
                problems().Add("the module has no 'MDID' 32500 resource");
                return;
            }
            const std::vector<uint8_t>& bytes = mdid->bytes;
            auto le32 = [&](size_t at) {
                return (UInt32)bytes[at] | ((UInt32)bytes[at + 1] << 8) | ((UInt32)bytes[at + 2] << 16) |
                       ((UInt32)bytes[at + 3] << 24);
            };
            if (bytes.size() != 12 || le32(0) != 8) {
                problems().Add("the module's 'MDID' 32500 resource is malformed: " + std::to_string(bytes.size()) +
                               " bytes" + (bytes.size() >= 4 ? ", count " + std::to_string(le32(0)) : "") +
                               " (needs 12 bytes, count 8)");
                return;
            }
            record.mdid = std::make_pair(le32(4), le32(8));
        } catch (const std::exception& error) {
            problems().Add(std::string("the module's resources cannot be read: ") + error.what());
        }
    }

    void SummarizeStartUp()
    {
        run.out << "loaded " << modulePath << "\n";
        run.out << "  add-on " << QuotedExcerpt(record.addOnName) << ": "
                << QuotedExcerpt(record.addOnDescription, SentenceSize) << "\n";
        run.out << "  lifecycle:";
        for (const LifecycleResult& entry : record.lifecycle) {
            run.out << " " << entry.name << " ";
            if (!entry.result)
                run.out << "(not called)";
            else if (entry.name == "DescribeAddOn")
                run.out << *entry.result;
            else
                run.out << ErrorName(*entry.result);
        }
        run.out << "\n";
        for (const RegisteredMenu& menu : run.session->Menus()) {
            run.out << "  menu " << menu.menuId << " " << QuotedExcerpt(menu.title) << ":";
            for (const std::string& item : menu.items)
                run.out << " " << (item == "-" ? "-" : QuotedExcerpt(item));
            run.out << (menu.handler != nullptr ? "" : " (no handler installed)") << "\n";
        }
        if (run.session->Menus().empty())
            run.out << "  no menu registered\n";
        run.ShowOpens();
    }

    // ---- the scripted user ----------------------------------------------------

    // The trace and what GSRoot sees wrong: the run's trace and problems.
    gsroot::HostHooks GSRootHooks()
    {
        gsroot::HostHooks hooks;
        hooks.trace = [this](const char* bytes, size_t count) { run.trace.Append(bytes, count); };
        hooks.problem = [this](const std::string& problem) { problems().Add("GSRoot: " + problem); };
        // The module's own handles name the step they were made in, so that
        // a leak of one names its source.
        hooks.moduleTag = [this] { return ModuleAllocationTag(problems().Step()); };
        if (tape) {
            calls::CallTape* recorder = tape.get();
            hooks.allocated = [recorder](GSHandle handle, GSSize size, bool byModule) {
                recorder->Allocated(handle, size, byModule);
            };
            hooks.released = [recorder](GSHandle released) { recorder->Freed(released); };
        }
        return hooks;
    }

    // Who answers what the module puts before the user: the steps, for the
    // module's modal dialogs; the feed (button 1 unless a live user chooses)
    // for every alert. What DG sees wrong is a problem, what it does on its
    // own goes to the summary.
    dg::HostHooks DGHooks()
    {
        dg::HostHooks hooks;
        hooks.modal = [this](const dg::DialogSnapshot& dialog) { return run.DriveModal(dialog); };
        hooks.alert = [this](const dg::Alert& alert) { return run.Feed().ChooseButton(alert, run); };
        hooks.alertSeen = [this](const dg::Alert& alert) {
            try {
                record.alerts.push_back(alert);
                // An alert right after a line, in the step that drew it, is
                // the command refusing the line.
                if (run.session && !run.session->Lines().empty() &&
                    run.session->Lines().back().step == problems().Step())
                    run.session->Lines().back().refused = true;
                const size_t chosen = (size_t)alert.answer;
                run.out << "  alert " << QuotedExcerpt(alert.message, SentenceSize) << " " << QuotedList(alert.buttons) << ": "
                        << (chosen >= 1 && chosen <= alert.buttons.size() ? QuotedExcerpt(alert.buttons[chosen - 1])
                                                                          : "button " + std::to_string(chosen))
                        << " chosen\n";
            } catch (...) {
            }
        };
        hooks.problem = [this](const std::string& text) {
            try {
                problems().Add("DG: " + text);
            } catch (...) {
            }
        };
        hooks.notice = [this](const std::string& text) {
            try {
                run.out << "  DG: " << text << "\n";
            } catch (...) {
            }
        };
        return hooks;
    }

    // ---- shut-down ---------------------------------------------------------

    // The host closes what the user left open before it releases the add-on,
    // newest first, so that each palette hears its teardown and unregisters.
    void CloseDialogs()
    {
        std::vector<Int16> open = dg::OpenDialogs();
        for (auto id = open.rbegin(); id != open.rend(); ++id) {
            std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(*id);
            const std::string name =
                "dialog " + std::to_string(*id) + (dialog ? " " + QuotedExcerpt(dialog->title) : "");
            run.out << "shut-down: closing " << name << "\n";
            run.CallModule("closing " + name, [&] { return dg::CloseDialog(*id); });
        }
        for (const PaletteRegistration& palette : run.session->Palettes())
            problems().Add("the palette of dialog " + std::to_string(palette.dialogId) +
                           " is still registered after its dialog closed");
    }

    void ShutDown()
    {
        problems().SetStep(-1);
        CloseDialogs();
        std::optional<Int32> released = module->Release();
        record.lifecycle.push_back({"ReleaseAddOn", released});
        module->Unload();

        UndoHistory& undo = run.session->undo();
        if (undo.IsOpen()) {
            problems().Add("named change " + QuotedExcerpt(undo.Open()->title) + " is still open at the end");
            undo.CloseChange();
        }
        record.leaks = gsroot::LiveHandles();
        run.out << "shut down: ReleaseAddOn " << (released ? ErrorName(*released) : std::string("(not called)"))
                << ", module unloaded\n";
        run.ShowOpens();
    }

    void Finish()
    {
        std::ostream& out = run.out;
        const std::vector<Problem>& all = problems().All();
        if (!all.empty()) {
            out << "problems (" << all.size() << "):\n";
            for (const Problem& problem : all)
                out << "  " << StepName(problem.step) << ": " << problem.text << "\n";
        }
        if (!record.leaks.empty()) {
            out << "leaks (" << record.leaks.size() << "):\n";
            for (const gsroot::HandleInfo& leak : record.leaks)
                out << "  " << LeakText(leak) << "\n";
        }
        // A scenario of the file's own steps with no expect and no
        // expectAtEnd checks only what every run checks: it passes whatever
        // the module did.
        if (ownSteps && !record.cutShort && !scenario.expectAtEnd &&
            std::none_of(scenario.steps.begin(), scenario.steps.end(),
                         [](const Step& step) { return step.kind == "expect"; }))
            out << "warning: the scenario expects nothing (no expect step, no expectAtEnd): only problems and "
                   "leaks were checked\n";
        const int total = (int)record.expectations.size();
        const int failed = record.FailedCount();
        if (record.cutShort) {
            out << "scenario " << scenario.name << ": cut short at step " << record.cutShort->step << " ("
                << record.cutShort->where << "): ";
            if (failed == 0)
                out << total << " expectation" << (total == 1 ? "" : "s") << " held before it\n";
            else
                out << failed << " of " << total << " expectation" << (total == 1 ? "" : "s")
                    << " failed before it\n";
            return;
        }
        if (failed == 0)
            out << "scenario " << scenario.name << ": " << total << " expectation" << (total == 1 ? "" : "s")
                << " held\n";
        else
            out << "scenario " << scenario.name << ": " << failed << " of " << total << " expectation"
                << (total == 1 ? "" : "s") << " failed\n";
    }

    RunOutcome Run()
    {
        record.scenarioName = scenario.name;
        record.description = scenario.description;
        record.codePage = scenario.codePage;
        record.geometry = scenario.geometry;
        record.modulePath = modulePath;

        Plan plan(spentPlan != nullptr ? std::exchange(*spentPlan, {}) : scenario.plan);
        // The selection at the start is kept for the report; the session
        // works on its own.
        record.selectionBefore = spentSelection != nullptr ? std::exchange(*spentSelection, {}) : scenario.selection;
        plan.SetSelection(record.selectionBefore);
        Faults faults;
        for (const HostFault& fault : scenario.faults) {
            if (fault.null)
                faults.NullEntry(fault.entry);
            else
                faults.Add({fault.entry, fault.answer, fault.elements, fault.call, 0});
        }
        run.session = std::make_unique<HostSession>(std::move(plan), std::move(faults), ImplementedEntries());
        run.session->SetLauncher(launcher);
        if (recordCalls) {
            tape = std::make_shared<calls::CallTape>(run.session->problems(), HostEntryForms());
            if (callLog) {
                calls::CallLog* log = callLog.get();
                tape->SetSink([log](const calls::CallTape& from, const calls::TapeCall& call) { log->Take(from, call); });
            }
            run.session->RecordCalls(tape.get());
        }

        // The session's inputs are the steps' to answer, as its modal dialogs.
        run.session->SetInputProvider([this](const InputRequest& request) { return run.AnswerInput(request); });
        scope.emplace(*run.session, GSRootHooks(), DGHooks());

        module = std::make_unique<ModuleLifecycle>(*run.session, [this](const std::string& what,
                                                                        const std::function<Int32()>& call) {
            return run.CallModule(what, call);
        });
        module->Load(modulePath);
        StartUp();
        run.RunSteps();
        ShutDown();
        // A step that found the scenario wrong ends the run here, the module
        // unloaded: what the steps before it did is kept and reported,
        // marked cut short at that step, without the checks at the end.
        std::optional<ScenarioError> stoppedBy;
        try {
            run.RethrowStop();
        } catch (const ScenarioError& error) {
            stoppedBy = error;
            record.cutShort = CutShort{run.StoppedAt(), error.where, error.what()};
        }

        if (!stoppedBy) {
            Expectations atEnd = scenario.expectAtEnd.value_or(Expectations{});
            if (atEnd.where.empty())
                atEnd.where = "/expectAtEnd";
            run.Check(atEnd, 0, true);
        }

        // The session's hooks end here: what the run leaves is read from the
        // session alone (the leaks' tags were made text as the scope ended).
        scope.reset();
        // The plan before is made from the history's changes, as no copy of
        // the plan at the start is kept; the plan after is the session's
        // own, which it needs no more.
        record.planBefore = run.session->undo().TakeChangedAtStart(run.session->plan());
        record.selectionAfter = run.session->plan().TakeSelection();
        record.planAfter = run.session->plan().TakeElements();
        record.undo = run.session->undo().TakeClosed();
        record.redo = run.session->undo().TakeUndone();
        record.menus = run.session->Menus();
        record.callCounts = run.session->CallCounts();
        record.calls = run.session->TakeCalls();
        record.opens = run.session->Opens();
        record.inputs = run.session->Inputs();
        record.lines = run.session->Lines();
        record.problems = problems().All();
        record.trace = run.trace.TakePieces();
        if (callLog && tape) {
            callLog->Finish(*tape);
            record.callLog = callLog;
        }
        Finish();
        if (stoppedBy)
            throw RunCutShort(*stoppedBy, std::make_shared<RunOutcome>(std::move(record)));
        return std::move(record);
    }
};

ScenarioRunner::ScenarioRunner(const Scenario& scenario, std::string modulePath, std::ostream& summary, TraceCapture& trace,
               UrlLauncher launcher, StepFeed* feed, bool recordCalls)
    : impl(std::make_unique<Impl>(scenario, std::move(modulePath), summary, trace, std::move(launcher), feed,
                                  recordCalls))
{
}

ScenarioRunner::~ScenarioRunner()
{
    // The module goes first, its detach still heard by the session's hooks;
    // the hooks go with the session scope.
    impl->module.reset();
}

void ScenarioRunner::LogCallsTo(std::shared_ptr<calls::CallLog> log)
{
    impl->callLog = std::move(log);
}

RunOutcome ScenarioRunner::Run()
{
    return impl->Run();
}

void ScenarioRunner::Observe()
{
    impl->run.observe = true;
}

void ScenarioRunner::SpendSteps(std::vector<Step>& steps)
{
    impl->run.OwnSteps().SpendFrom(steps);
}

void ScenarioRunner::SpendPlan(std::vector<Element>& plan, std::vector<std::string>& selection)
{
    impl->spentPlan = &plan;
    impl->spentSelection = &selection;
}

}  // namespace host

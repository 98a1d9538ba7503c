// Whole runs of the real module, and of the module that waits for the user
// (fixture/WaiterModule.cpp), inside the test program.
#include "run/ScenarioRunner.h"
#include "run/ScenarioReader.h"

#include "commands/Cli.h"
#include "run/StepRunner.h"
#include "GSRootControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

host::Scenario Uppercase()
{
    return host::ParseScenario(R"({
        "plan": [{"id": "t1", "type": "text", "text": "Room"}],
        "selection": ["t1"],
        "steps": [{"menu": "To Uppercase"}, {"expect": {"texts": {"t1": "ROOM"}}}]})",
                               "uppercase");
}

TEST(ScenarioRunner, AHandleLeftLiveIsALeakWithItsTag)
{
    GSHandle leaked = gsroot::NewHandle("x", 1, "deliberately leaked");
    host::Scenario scenario = Uppercase();
    std::ostringstream summary;
    host::TraceCapture trace;
    host::RunOutcome record = host::ScenarioRunner(scenario, ZARIK_TEST_MODULE, summary, trace).Run();
    bmManager.FreeHandle(&leaked);

    ASSERT_EQ(record.leaks.size(), 1u) << summary.str();
    EXPECT_EQ(record.leaks[0].tag, "deliberately leaked");
    EXPECT_EQ(record.FailedCount(), 1) << summary.str();
    EXPECT_NE(summary.str().find("deliberately leaked"), std::string::npos) << summary.str();
    EXPECT_NE(summary.str().find("1 of "), std::string::npos) << summary.str();
}

TEST(ScenarioRunner, ACleanRunHoldsAndLeavesNothing)
{
    host::Scenario scenario = Uppercase();
    std::ostringstream summary;
    host::TraceCapture trace;
    host::ScenarioRunner runner(scenario, ZARIK_TEST_MODULE, summary, trace);
    runner.SpendPlan(scenario.plan, scenario.selection);
    host::RunOutcome record = runner.Run();
    EXPECT_EQ(record.FailedCount(), 0) << summary.str();
    EXPECT_TRUE(record.leaks.empty());
    EXPECT_TRUE(record.problems.empty());
    EXPECT_EQ(gsroot::LiveHandleCount(), 0u);
    EXPECT_EQ(*record.planAfter[0].text, "ROOM");
    EXPECT_TRUE(scenario.plan.empty()) << "the session took the plan, not a copy";
    ASSERT_EQ(record.planBefore.size(), 1u);
    EXPECT_EQ(*record.planBefore[0].text, "Room");
}

// A whole floor's command: the summary names its first element changes and
// counts the rest, which result.json holds.
TEST(ScenarioRunner, TheSummaryNamesTheFirstChangesOfALargeCommandAndCountsTheRest)
{
    std::string plan, selection;
    const size_t count = host::NamedChangeLinesShown + 5;
    for (size_t i = 1; i <= count; ++i) {
        plan += std::string(i > 1 ? ", " : "") + R"({"id": "t)" + std::to_string(i) + R"(", "type": "text", "text": "a"})";
        selection += std::string(i > 1 ? ", " : "") + "\"t" + std::to_string(i) + "\"";
    }
    host::Scenario scenario = host::ParseScenario(R"({"plan": [)" + plan + R"(], "selection": [)" + selection +
                                                      R"(], "steps": [{"menu": "To Uppercase"}]})",
                                                  "many");
    std::ostringstream summary;
    host::TraceCapture trace;
    host::RunOutcome record = host::ScenarioRunner(scenario, ZARIK_TEST_MODULE, summary, trace).Run();
    ASSERT_EQ(record.undo.size(), 1u);
    EXPECT_EQ(record.undo[0].changes.size(), count);
    const std::string text = summary.str();
    EXPECT_NE(text.find("    t20: \"a\" -> \"A\"\n    and 5 more (result.json holds every change)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("    t21:"), std::string::npos) << text;
}

// A command whose named change makes the history let go of the one before
// (past the bytes it keeps) is still shown: what it changed and what it
// left alone are counted from the changes applied, not from their places.
TEST(ScenarioRunner, ACommandIsShownWhenTheHistoryLetsGoOfTheOneBefore)
{
    const std::string text((host::UndoBytesKept / 2) + 1024, 'a');
    host::Scenario scenario = host::ParseScenario(
        R"({"plan": [{"id": "t1", "type": "text", "text": ")" + text +
            R"("}, {"id": "t2", "type": "text", "text": "B"}], "selection": ["t1", "t2"],
            "steps": [{"menu": "To Uppercase"}, {"menu": "To Lowercase"}]})",
        "large");
    std::ostringstream summary;
    host::TraceCapture trace;
    host::RunOutcome record = host::ScenarioRunner(scenario, ZARIK_TEST_MODULE, summary, trace).Run();
    ASSERT_EQ(record.undo.size(), 1u) << "To Uppercase let go";
    EXPECT_EQ(record.undo[0].title, "To Lowercase");
    const std::string shown = summary.str();
    const size_t lower = shown.find("step 2: pick \"To Lowercase\"");
    ASSERT_NE(lower, std::string::npos);
    EXPECT_NE(shown.find("  named change \"To Lowercase\"", lower), std::string::npos);
    EXPECT_NE(shown.find("    t2: \"B\" -> \"b\"", lower), std::string::npos);
    EXPECT_EQ(shown.find("left alone", lower), std::string::npos);
    ASSERT_EQ(record.planBefore.size(), 2u);
    EXPECT_EQ(record.planBefore[0].text, text) << "the start of the change let go";
    EXPECT_EQ(record.planBefore[1].text, "B");
}

// A user whose steps come one at a time, as the page's do: a step that does
// not fit the moment is dropped and the user told, and the run goes on.
class DroppingFeed : public host::StepFeed {
public:
    explicit DroppingFeed(const std::vector<host::Step>& steps) : steps(steps) {}
    const host::Step* Next(host::StepRunner&) override { return next < steps.size() ? &steps[next++] : nullptr; }
    bool Drop(const host::Step& step, const host::ScenarioError& error, host::StepRunner&) override
    {
        dropped.push_back(step.where + ": " + error.what());
        return true;
    }
    std::vector<std::string> dropped;

private:
    const std::vector<host::Step>& steps;
    size_t                         next = 0;
};

TEST(ScenarioRunner, AFileStepThatDoesNotFitStopsTheRunALiveOneIsDropped)
{
    const host::Scenario scenario = host::ParseScenario(R"({
        "plan": [{"id": "t1", "type": "text", "text": "Room"}],
        "selection": ["t1"],
        "steps": [{"point": [1, 2]}, {"menu": "To Uppercase"}, {"expect": {"texts": {"t1": "ROOM"}}}]})",
                                                        "misfit");
    {
        std::ostringstream summary;
        host::TraceCapture trace;
        EXPECT_THROW(host::ScenarioRunner(scenario, ZARIK_TEST_MODULE, summary, trace).Run(), host::ScenarioError);
    }
    std::ostringstream summary;
    host::TraceCapture trace;
    DroppingFeed feed(scenario.steps);
    host::RunOutcome record = host::ScenarioRunner(scenario, ZARIK_TEST_MODULE, summary, trace, {}, &feed).Run();
    EXPECT_EQ(feed.dropped, std::vector<std::string>{"/steps/0: a point, but the module asks for no input"});
    EXPECT_EQ(record.FailedCount(), 0) << summary.str();
    EXPECT_EQ(*record.planAfter[0].text, "ROOM");
    EXPECT_EQ(gsroot::LiveHandleCount(), 0u);
}

TEST(ScenarioRunner, ANonModuleIsRefused)
{
    host::Scenario scenario = Uppercase();
    std::ostringstream summary;
    host::TraceCapture trace;
    EXPECT_THROW(host::ScenarioRunner(scenario, "/nonexistent.apx", summary, trace).Run(), host::BadModule);
}

// The waiter module's plan, and the given steps.
host::Scenario Waiting(const std::string& steps)
{
    return host::ParseScenario(R"({"plan": [{"id": "t1", "type": "text", "text": "A"}], "steps": )" + steps + "}",
                               "waiting");
}

struct WaiterRun {
    std::ostringstream summary;
    host::TraceCapture trace;
    host::RunOutcome    record;
    std::string        where, error;  // the scenario error the run ended with

    explicit WaiterRun(const std::string& steps)
    {
        host::Scenario scenario = Waiting(steps);
        try {
            record = host::ScenarioRunner(scenario, ZARIK_WAITER_MODULE, summary, trace).Run();
        } catch (const host::RunCutShort& failure) {
            where = failure.where;
            error = failure.what();
            record = *failure.record;
        }
    }
};

// A step the module is not waiting for is the scenario's mistake, found while
// the module runs: the run cancels what the module still waits for, takes no
// further step, lets the module return and unloads it, then ends with the
// error at the step's pointer, what the steps before it did kept in the
// record, marked cut short at that step.
TEST(ScenarioRunner, AStepTheModuleDoesNotWaitForEndsTheRunAsAScenarioError)
{
    struct Case {
        std::string steps;
        std::string where;
        std::string error;
        std::string trace;  // the module's, up to its end
    };
    const Case cases[] = {
        {R"([{"point": [1, 2]}, {"menu": "Ask Point"}])", "/steps/0", "a point, but the module asks for no input", ""},
        {R"([{"cancel": true}])", "/steps/0", "a cancel, but the module asks for no input", ""},
        {R"([{"menu": "Ask Line"}, {"lineEnd": [1, 2]}, {"menu": "Ask Point"}])", "/steps/1",
         "a line end, but the module waits for a point: \"From?\"", "point -2130313213 (0.0, 0.0)\n"},
        {R"([{"menu": "Ask Line"}, {"point": [0, 0]}, {"point": [1, 1]}])", "/steps/2",
         "a point, but the module waits for a line end: \"To?\"", "point 0 (0.0, 0.0)\nline -2130313213 (0.0, 0.0)\n"},
        {R"([{"menu": "Ask Point"}, {"menu": "Ask Point"}])", "/steps/1",
         "a menu pick, but the module waits for a point: \"Where?\"", "point -2130313213 (0.0, 0.0)\n"},
        {R"([{"click": {"item": 1}}])", "/steps/0", "a click, but no dialog is open", ""},
        {R"([{"menu": "Open Palette"}, {"message": {"dialog": "Modal", "message": 2}}])", "/steps/1",
         "a message on \"Modal\", but no open dialog has this title (open: \"Waiter\")", ""},
        {R"([{"menu": "Open Palette"}, {"click": {"anchor": 1}}])", "/steps/1",
         "a click on anchor 1, but \"Waiter\" (dialog ", ""},
        {R"([{"menu": "Show Modal"}, {"point": [1, 2]}])", "/steps/1",
         "a point, but the module waits for the modal dialog \"Modal\" to close", ""},
        {R"([{"menu": "Open Palette"}, {"click": {"item": 3}}, {"click": {"dialog": "Waiter", "item": 2}}])",
         "/steps/2", "a click on \"Waiter\", but the module waits for the modal dialog \"Modal\" to close", ""},
        {R"([{"menu": "Open Palette"}, {"click": {"item": 1}}, {"point": [0, 0]}, {"menu": "Ask Point"}])",
         "/steps/3", "a menu pick, but the module waits for a line end: \"To?\"",
         "point 0 (0.0, 0.0)\nline -2130313213 (0.0, 0.0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        WaiterRun run(c.steps);
        EXPECT_EQ(run.where, c.where) << run.summary.str();
        EXPECT_NE(run.error.find(c.error), std::string::npos) << run.error;
        EXPECT_EQ(run.record.Trace(), c.trace) << "nothing runs after the error";
        ASSERT_TRUE(run.record.cutShort.has_value());
        EXPECT_EQ(run.record.cutShort->where, c.where);
        EXPECT_EQ("/steps/" + std::to_string(run.record.cutShort->step - 1), c.where);
        EXPECT_NE(run.summary.str().find("cut short at step " + std::to_string(run.record.cutShort->step) + " (" +
                                         c.where + ")"),
                  std::string::npos)
            << run.summary.str();
        EXPECT_TRUE(dg::OpenDialogs().empty()) << "dialogs closed before the module went";
        EXPECT_EQ(gsroot::LiveHandleCount(), 0u);
    }
}

// A step that fails because earlier ones did nothing says what they did not
// do: the latest problems noted since the previous expect, each at its step.
TEST(ScenarioRunner, AStepErrorNamesTheProblemsOfTheStepsBeforeIt)
{
    WaiterRun run(R"([{"control": {"dialog": "Nothing", "message": 1}},
                      {"expect": {"problems": [{"contains": "no palette"}]}},
                      {"menu": "Nope 1"}, {"menu": "Nope 2"}, {"menu": "Nope 3"}, {"menu": "ask point"},
                      {"click": {"item": 1}}])");
    EXPECT_EQ(run.where, "/steps/6");
    EXPECT_EQ(run.error, "a click, but no dialog is open (after "
                         "/steps/3: no menu has an item \"Nope 2\" to pick; "
                         "/steps/4: no menu has an item \"Nope 3\" to pick; "
                         "/steps/5: no menu has an item \"ask point\" to pick, did you mean \"Ask Point\"?; "
                         "and 1 problem before these)");

    WaiterRun checked(R"([{"menu": "Nope"}, {"expect": {"problems": [{"contains": "Nope"}]}}, {"click": {"item": 1}}])");
    EXPECT_EQ(checked.error, "a click, but no dialog is open") << "an expect has seen the problem";
}

// The steps running out while the module waits: the input is cancelled (the
// modal dialog closed with its close box) and the run fails with a problem.
TEST(ScenarioRunner, StepsRunningOutWhileTheModuleWaitsIsAProblem)
{
    struct Case {
        std::string steps;
        std::string problem;
    };
    const Case cases[] = {
        {R"([{"menu": "Ask Point"}])", "the scenario ended while the module waited for a point: \"Where?\""},
        {R"([{"menu": "Ask Line"}, {"point": [1, 2]}])",
         "the scenario ended while the module waited for a line end: \"To?\""},
        {R"([{"menu": "Show Modal"}])", "the scenario ended while the module waited for the modal dialog \"Modal\" to close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        WaiterRun run(c.steps);
        ASSERT_TRUE(run.where.empty()) << run.error;
        ASSERT_EQ(run.record.problems.size(), 1u) << run.summary.str();
        EXPECT_EQ(run.record.problems[0].text, c.problem);
        EXPECT_EQ(run.record.FailedCount(), 1);
    }
    WaiterRun modal(R"([{"menu": "Show Modal"}])");
    EXPECT_NE(modal.summary.str().find("DG: modal dialog "), std::string::npos) << "DG's notice is in the summary";
}

// What the module asked and showed ends up in the record, and a click DG does
// not deliver fails the run unless the step expects it.
TEST(ScenarioRunner, InputsAlertsAndUndeliveredClicksAreRecorded)
{
    WaiterRun run(R"([{"menu": "Open Palette"}, {"click": {"item": 2}}, {"click": {"item": 1}},
                {"click": {"item": 1}}, {"click": {"item": 1, "delivered": true}}, {"point": [1, 1]},
                {"lineEnd": [2, 3]}, {"click": {"item": 2, "delivered": false}},
                {"expect": {"moves": {"t1": [1, 2]}, "problems": [{"contains": "is busy"}]}},
                {"control": {"dialog": "Nothing", "message": 1}}])");
    ASSERT_TRUE(run.where.empty()) << run.error;
    ASSERT_EQ(run.record.alerts.size(), 2u);
    EXPECT_EQ(run.record.alerts[0].message, "Nothing to align.");
    EXPECT_EQ(run.record.alerts[0].answer, 1) << "button 1, \"Ok\"";
    ASSERT_EQ(run.record.inputs.size(), 2u);
    EXPECT_EQ(run.record.inputs[1].prompt, "To?");
    EXPECT_EQ(run.record.inputs[1].step, 6) << "asked once the point of step 6 was in";
    ASSERT_EQ(run.record.lines.size(), 1u);
    EXPECT_EQ(run.record.lines[0].to.y, 3);

    // Step 4: unmarked, busy: a problem (expected above). Step 5: marked
    // delivered, busy: a failed expectation. Step 8: marked, delivered: failed.
    int failed = 0;
    for (const host::ExpectationResult& result : run.record.expectations) {
        if (result.where == "/steps/4/click/delivered" || result.where == "/steps/7/click/delivered") {
            EXPECT_FALSE(result.held) << result.where;
            ++failed;
        }
    }
    EXPECT_EQ(failed, 2) << run.summary.str();
    ASSERT_EQ(run.record.problems.size(), 2u) << run.summary.str();
    EXPECT_EQ(run.record.problems[1].text, "control message 1: no palette is registered for \"Nothing\"");
    EXPECT_EQ(run.record.FailedCount(), 3) << "and the problem at step 10 fails the end";
}

// --trace-lines writes the trace as it comes; what it writes is the trace the
// run holds back without it, on standard output and in a trace file alike.
// A run cut short at a step leaves the trace of the steps before it.
TEST(ScenarioRunner, TraceLinesWriteTheSameTraceAsItComes)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::u8path(::testing::TempDir()) / "zarik-trace-lines";
    fs::create_directories(folder);
    const std::string good = (folder / "good.json").string(), bad = (folder / "bad.json").string();
    std::ofstream(good) << R"({"plan": [{"id": "t1", "type": "text", "text": "Room"}], "selection": ["t1"],
                              "steps": [{"menu": "To Uppercase"}, {"menu": "To Lowercase"}]})";
    std::ofstream(bad) << R"({"plan": [], "steps": [{"menu": "To Uppercase"}, {"point": [0, 0]}]})";
    auto run = [&](const std::string& scenario, std::vector<std::string> extra, std::string* traceOut) {
        std::vector<std::string> args = {"run", scenario, "--module", ZARIK_TEST_MODULE, "--out",
                                         (folder / "out").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream trace, summary;
        const int status = host::RunCommandLine(args, trace, summary);
        if (traceOut != nullptr)
            *traceOut = trace.str();
        return status;
    };
    auto read = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };

    std::string heldBack, asItComes;
    ASSERT_EQ(run(good, {}, &heldBack), host::ExitHeld);
    ASSERT_EQ(run(good, {"--trace-lines"}, &asItComes), host::ExitHeld);
    EXPECT_NE(heldBack.find("ChangeLabelCase returning"), std::string::npos);
    EXPECT_EQ(asItComes, heldBack);
    ASSERT_EQ(run(good, {"--trace-lines", "--trace", (folder / "lines.trace").string()}, &asItComes), host::ExitHeld);
    EXPECT_EQ(asItComes, "");
    EXPECT_EQ(read(folder / "lines.trace"), heldBack);

    // A run cut short at a step keeps the trace of the steps before it.
    EXPECT_EQ(run(bad, {"--trace-lines", "--trace", (folder / "bad.trace").string()}, nullptr), host::ExitBadInput);
    const std::string cut = read(folder / "bad.trace"), end = "...ChangeLabelCase returning\n";
    ASSERT_NE(cut.find(end), std::string::npos) << cut;
    EXPECT_EQ(cut.size(), cut.find(end) + end.size()) << cut;
    fs::remove_all(folder);
}

}  // namespace

namespace {

std::string SummaryOf(const std::string& json)
{
    const host::Scenario scenario = host::ParseScenario(json, "skipped");
    std::ostringstream summary;
    host::TraceCapture trace;
    host::ScenarioRunner(scenario, ZARIK_TEST_MODULE, summary, trace).Run();
    return summary.str();
}

// The summary says what a command left undone, with the reason the host
// sees, and warns of a scenario that checks nothing; a run that skipped
// nothing has none of these lines.
TEST(ScenarioRunner, TheSummarySaysWhatACommandLeftAloneAndWhy)
{
    const std::string plan = R"("plan": [
        {"id": "t1", "type": "text", "text": "Room"},
        {"id": "t2", "type": "text", "text": "Hall", "editable": false},
        {"id": "a1", "type": "label", "labelKind": "ARRW", "text": "North"},
        {"id": "f1", "type": "label", "testField": 7, "text": "Field"},
        {"id": "w1", "type": "wall"}])";
    const struct {
        std::string              steps;
        std::vector<std::string> lines;   // each a line of the summary
        std::vector<std::string> absent;  // parts no line may hold
    } cases[] = {
        {R"("selection": ["t1", "t2", "a1", "f1", "w1"], "steps": [{"menu": "To Uppercase"}, {"expect": {}}])",
         {"  left alone: t2 (not editable), a1 (a label of kind 'ARRW'), f1 (a label with test field 7), "
          "w1 (not a text: wall)\n"},
         {"warning", "nothing"}},
        {R"("steps": [{"menu": "To Uppercase"}, {"expect": {}}])",
         {"  nothing selected: ACAPI_Selection_Get answered APIERR_NOSEL\n"},
         {"left alone", "warning"}},
        {R"("selection": ["t2"], "steps": [{"menu": "To Lowercase"}, {"expect": {}}])",
         {"  nothing editable selected: ACAPI_Selection_Get answered APIERR_NOSEL, 1 selected\n",
          "  left alone: t2 (not editable)\n"},
         {"warning"}},
        {R"("selection": ["t1"], "steps": [{"menu": "To Uppercase"}])",
         {"warning: the scenario expects nothing (no expect step, no expectAtEnd): only problems and leaks were "
          "checked\n"},
         {"left alone", "nothing selected"}},
        {R"("selection": ["t1"], "steps": [{"menu": "To Uppercase"}], "expectAtEnd": {"texts": {"t1": "ROOM"}})",
         {"  named change \"To Uppercase\"\n    t1: \"Room\" -> \"ROOM\"\n"},
         {"left alone", "nothing", "warning"}},
        {R"("selection": ["t1", "w1"], "host": {"faults": [{"entry": 152, "answer": "APIERR_NOTEDITABLE"}]},
            "steps": [{"menu": "To Uppercase"}, {"expect": {"undo": [{"title": "To Uppercase", "changes": []}]}}])",
         {"  left alone: t1 (ACAPI_Element_Change answered APIERR_NOTEDITABLE, faulted)\n"},
         {"warning"}},
    };
    for (const auto& c : cases) {
        const std::string summary = SummaryOf("{" + plan + ", " + c.steps + "}");
        for (const std::string& line : c.lines)
            EXPECT_NE(summary.find(line), std::string::npos) << c.steps << "\n" << summary;
        for (const std::string& part : c.absent)
            EXPECT_EQ(summary.find(part), std::string::npos) << c.steps << "\n" << summary;
    }
}

}  // namespace

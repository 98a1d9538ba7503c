// The run of a scenario file (see ScenarioFile.h): read the scenario, run it,
// then give the trace and the summary and write the results, or for bad
// input one message and nothing else.
#include "run/ScenarioFile.h"

#include "calls/CallText.h"
#include "report/PictureSize.h"
#include "report/Report.h"
#include "run/AcceptedScenario.h"
#include "run/ScenarioReader.h"
#include "run/ScenarioRunner.h"
#include "scenario/dxf/DxfPlan.h"
#include "scenario/dxf/DxfScenario.h"
#include "scenario/dxf/DxfWriteBack.h"
#include "session/ShellOpen.h"
#include "util/AtomicFile.h"
#include "util/OutOfMemory.h"
#include "util/Trace.h"

#include <atomic>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#if defined(_WIN32)
#  include <process.h>
#  define getpid _getpid
#else
#  include <unistd.h>
#endif

namespace host {

namespace {

// A file of this process's own in the system's temporary folder, named for
// what it holds; empty when there is no such folder.
std::filesystem::path HeldFilePath(const char* what)
{
    static std::atomic<unsigned> made{0};
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    return folder / ("zarik-host-" + std::string(what) + "-" + std::to_string((long)getpid()) + "-" +
                     std::to_string(made++) + ".txt");
}

// The run's summary, held back until the run is over in a file of the
// system's temporary folder (in memory when none can be made there): a
// whole floor's summary is many megabytes.
class HeldSummary {
public:
    HeldSummary() : path(HeldFilePath("summary"))
    {
        if (!path.empty())
            file.open(path, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    }
    ~HeldSummary()
    {
        file.close();
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove(path, ignored);
    }
    HeldSummary(const HeldSummary&) = delete;
    HeldSummary& operator=(const HeldSummary&) = delete;

    std::ostream& Stream() { return file.is_open() ? static_cast<std::ostream&>(file) : inMemory; }

    // Everything held, to out.
    void GiveTo(std::ostream& out)
    {
        std::iostream& held = file.is_open() ? static_cast<std::iostream&>(file) : inMemory;
        held.flush();
        if (held.tellp() <= 0)
            return;
        held.seekg(0);
        out << held.rdbuf();
    }

private:
    std::filesystem::path path;
    std::fstream          file;
    std::stringstream     inMemory;
};
// The run's trace, from where it was held: the capture's file on disk, or
// the pieces the record took from it in memory (one of the two is empty).
void WriteTrace(const TraceCapture& trace, const RunOutcome& record, std::ostream& out)
{
    trace.WriteTo(out);
    for (const std::string& piece : record.trace)
        out.write(piece.data(), (std::streamsize)piece.size());
}

// A scenario with no expect and no expectAtEnd gets an empty expect after
// its last step, so that --accept has a place to write what the run saw.
void AddPlaceToExpect(Scenario& scenario)
{
    if (scenario.expectAtEnd ||
        std::any_of(scenario.steps.begin(), scenario.steps.end(), [](const Step& step) { return step.kind == "expect"; }))
        return;
    Step step;
    step.where = "/steps/" + std::to_string(scenario.steps.size());
    step.number = (int)scenario.steps.size() + 1;
    step.kind = "expect";
    Expectations expect;
    expect.where = step.where + "/expect";
    step.value = expect;
    scenario.steps.push_back(std::move(step));
}

// The scenario file written back with what the run observed; the line that
// says so on summary, or the reason it was not.
bool Accept(const ScenarioFileRequest& request, const std::string& text, const RunOutcome& record,
            std::ostream& summary)
{
    try {
        size_t written = 0;
        const std::string accepted = AcceptedScenario(text, record.observed, &written);
        // What is written must read as a scenario, or nothing is written.
        ParseScenario(accepted, "accepted", std::filesystem::u8path(request.scenario).parent_path().u8string());
        if (accepted == text) {
            summary << "accepted: " << request.scenario << " already expects what this run observed\n";
            return true;
        }
        WriteFileAtomically(request.scenario, accepted);
        summary << "accepted: " << request.scenario << " now expects what this run observed (" << written
                << " expect" << (written == 1 ? "" : "s") << " written)\n";
        return true;
    } catch (const std::exception& error) {
        summary << "zarik-host: " << request.scenario << ": not written back (--accept): " << error.what() << "\n";
        return false;
    }
}

}  // namespace

int RunScenarioFile(const ScenarioFileRequest& request, std::ostream& traceOut, std::ostream& summary)
{
    if (request.accept && IsDrawingFile(request.scenario)) {
        summary << "zarik-host: " << request.scenario
                << ": --accept writes a scenario file back, and this is a drawing (a scenario that names it as its "
                   "plan can be accepted)\n";
        return ExitBadInput;
    }
    Scenario scenario;
    std::string scenarioText;  // the file's bytes, to write back with --accept
    try {
        scenario = LoadScenarioFile(request.scenario, request.accept ? &scenarioText : nullptr);
        if (request.accept)
            AddPlaceToExpect(scenario);
    } catch (const OutOfMemory& error) {
        return ReportOutOfMemory(summary, error.file, error.doing);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(summary, request.scenario,
                                 IsDrawingFile(request.scenario) ? "reading the drawing" : "reading the scenario");
    } catch (const std::exception& error) {
        summary << error.what() << "\n";
        return ExitBadInput;
    }

    // The trace and the summary are held back until the run is over: a step
    // that finds the scenario wrong while the module runs ends it like a file
    // the reader refuses, with one message and nothing else.
    // With --trace-lines the trace goes out as it comes instead, each line
    // flushed as soon as it is complete.
    const bool toFile = request.trace.has_value();
    std::ofstream liveFile;
    std::ostream* live = nullptr;
    if (request.traceLines) {
        if (toFile) {
            liveFile.open(std::filesystem::u8path(*request.trace), std::ios::binary | std::ios::trunc);
            if (!liveFile) {
                summary << "zarik-host: " << *request.trace << ": cannot be written\n";
                return ExitBadInput;
            }
        }
        live = toFile ? &liveFile : &traceOut;
    }
    auto dropLiveFile = [&] {
        if (live == &liveFile) {
            liveFile.close();
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::u8path(*request.trace), ignored);
        }
    };
    TraceCapture trace(live == nullptr ? std::function<void(const std::string&)>()
                                       : [live](const std::string& bytes) {
                                             live->write(bytes.data(), (std::streamsize)bytes.size());
                                             if (bytes.find('\n') != std::string::npos)
                                                 live->flush();
                                         });
    // Held back on disk too where it can be: a whole floor's trace is as
    // large as its plan.
    if (const std::filesystem::path held = HeldFilePath("trace"); !held.empty())
        trace.KeepOnDisk(held);
    HeldSummary runSummary;
    RunOutcome record;
    std::shared_ptr<calls::CallLog> callLog;
    // A step that could not be taken ends the run, but what the steps before
    // it did is written all the same, marked cut short; its error is the
    // last line, and the exit status that of bad input.
    std::optional<std::string> cutShort;
    try {
        if (request.calls)
            callLog = std::make_shared<calls::CallLog>(request.callLog);
        ScenarioRunner runner(scenario, request.module, runSummary.Stream(), trace,
                      request.openUrls ? UrlLauncher(&LaunchWebAddress) : UrlLauncher(), nullptr, request.calls);
        if (callLog)
            runner.LogCallsTo(callLog);
        if (request.accept)
            runner.Observe();
        runner.SpendSteps(scenario.steps);
        runner.SpendPlan(scenario.plan, scenario.selection);
        record = runner.Run();
    } catch (RunCutShort& stopped) {
        record = std::move(*stopped.record);
        cutShort = request.scenario + ": " + stopped.where + ": " + stopped.what();
    } catch (const std::bad_alloc&) {
        // The run's memory is let go as the runner unwinds; what it wrote so
        // far is dropped, as for a bad scenario.
        dropLiveFile();
        return ReportOutOfMemory(summary, request.scenario, "running the scenario");
    } catch (const BadModule& error) {
        dropLiveFile();
        summary << error.what() << "\n";
        return ExitBadInput;
    } catch (const ScenarioError& error) {
        dropLiveFile();
        summary << request.scenario << ": " << error.where << ": " << error.what() << "\n";
        return ExitBadInput;
    } catch (const std::exception& error) {
        dropLiveFile();
        summary << "zarik-host: " << error.what() << "\n";
        return ExitBadInput;
    }
    // The steps and their expectations are needed no more (a whole floor's
    // are as large as its plan).
    std::vector<Step>().swap(scenario.steps);
    scenario.expectAtEnd.reset();
    if (live != nullptr) {
        live->flush();
        if (live == &liveFile)
            liveFile.close();
    } else if (!toFile) {
        WriteTrace(trace, record, traceOut);
        traceOut << std::flush;
    }
    if (scenario.drawing)
        for (const std::string& note : scenario.drawing->notes)
            summary << note << "\n";
    runSummary.GiveTo(summary);
    // The calls from their file straight to the summary: at a whole floor
    // they are many times the rest of it, never held in memory.
    if (record.callLog)
        record.callLog->WriteSummary(summary);

    const std::string folder = request.out ? *request.out : (std::filesystem::current_path() /
                                                             std::filesystem::u8path(scenario.name)).u8string();
    record.picturesAsked = request.pictures;
    if (!DrawsPlanPictures(record.planAfter.size(), record.picturesAsked))
        summary << PlanPicturesLeftOut(record.planAfter.size()) << "\n";
    // A drawing's plan goes back into the drawing, beside the results.
    const std::shared_ptr<const dxf::PlanDrawing> drawing = scenario.drawing;
    scenario = Scenario();  // what the run left is all in the record now
    try {
        std::optional<dxf::DrawingChanges> drawingAfter;
        if (drawing)
            drawingAfter = dxf::ChangesOf(*drawing, record.planBefore, record.planAfter);
        if (toFile && live == nullptr)
            WriteFileAtomically(*request.trace,
                                [&trace, &record](std::ostream& out) { WriteTrace(trace, record, out); });
        WriteResults(record, folder);
        if (record.callLog)
            record.callLog->WriteFile();
        if (drawing)
            WriteFileAtomically((std::filesystem::u8path(folder) / "plan-after.dxf").u8string(),
                                [&drawingAfter](std::ostream& out) { drawingAfter->Write(out); });
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(summary, folder, "writing the results");
    } catch (const std::exception& error) {
        summary << "zarik-host: " << error.what() << "\n";
        return ExitBadInput;
    }
    summary << "results in " << folder << (cutShort ? " (cut short)" : "") << "\n";
    if (cutShort) {
        if (request.accept)
            summary << "not accepted: the run did not reach the end of its steps\n";
        summary << *cutShort << "\n";
        return ExitBadInput;
    }
    if (request.accept)
        return Accept(request, scenarioText, record, summary) ? ExitHeld : ExitBadInput;
    return record.FailedCount() == 0 ? ExitHeld : ExitFailed;
}

}  // namespace host

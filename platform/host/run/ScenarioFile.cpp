// The run of a scenario file (see ScenarioFile.h): read the scenario, run it,
// then give the trace and the summary and write the results, or for bad
// input one message and nothing else.
#include "run/ScenarioFile.h"

#include "calls/CallText.h"
#include "report/PictureSize.h"
#include "report/Report.h"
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
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#  include <process.h>
#  define getpid _getpid
#else
#  include <unistd.h>
#endif

namespace host {

namespace {

// The run's summary, held back until the run is over in a file of the
// system's temporary folder (in memory when none can be made there): a
// whole floor's summary is many megabytes.
class HeldSummary {
public:
    HeldSummary()
    {
        static std::atomic<unsigned> made{0};
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error)
            return;
        path = folder / ("zarik-host-summary-" + std::to_string((long)getpid()) + "-" + std::to_string(made++) + ".txt");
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

}  // namespace

int RunScenarioFile(const ScenarioFileRequest& request, std::ostream& traceOut, std::ostream& summary)
{
    Scenario scenario;
    try {
        scenario = LoadScenarioFile(request.scenario);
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
    HeldSummary runSummary;
    RunOutcome record;
    std::shared_ptr<calls::CallLog> callLog;
    try {
        if (request.calls)
            callLog = std::make_shared<calls::CallLog>(request.callLog);
        ScenarioRunner runner(scenario, request.module, runSummary.Stream(), trace,
                      request.openUrls ? UrlLauncher(&LaunchWebAddress) : UrlLauncher(), nullptr, request.calls);
        if (callLog)
            runner.LogCallsTo(callLog);
        record = runner.Run();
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
    // The elements the run changed, as they were: out of the scenario's plan,
    // which is needed no more.
    KeepPlanBefore(record, std::move(scenario.plan));
    if (live != nullptr) {
        live->flush();
        if (live == &liveFile)
            liveFile.close();
    } else if (!toFile) {
        for (const std::string& piece : record.trace)
            traceOut << piece;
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
        std::string drawingAfter;
        if (drawing)
            drawingAfter = dxf::WrittenBack(*drawing, record.planBefore, record.planAfter);
        if (toFile && live == nullptr)
            WriteFileAtomically(*request.trace, [&record](std::ostream& out) {
                for (const std::string& piece : record.trace)
                    out.write(piece.data(), (std::streamsize)piece.size());
            });
        WriteResults(record, folder);
        if (record.callLog)
            record.callLog->WriteFile();
        if (drawing)
            WriteFileAtomically((std::filesystem::u8path(folder) / "plan-after.dxf").u8string(), drawingAfter);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(summary, folder, "writing the results");
    } catch (const std::exception& error) {
        summary << "zarik-host: " << error.what() << "\n";
        return ExitBadInput;
    }
    summary << "results in " << folder << "\n";
    return record.FailedCount() == 0 ? ExitHeld : ExitFailed;
}

}  // namespace host

// zarik-host bench (see Bench.h and the README's "Benchmark").
//
// Every measurement works a fresh session of the host, set up outside the
// timed part: a plan of n elements, half texts and half text labels (20 to
// 60 characters each), all selected. The module runs its command as the
// user would start it (the menu, the palette's direction button, the points
// answered at once); the floor makes the host calls and trace lines of the
// same command in a plain loop, so the ratio of the two is the module's own
// overhead.
#include "bench/Bench.h"

#include "DGControl.h"
#include "bench/BenchErrors.h"
#include "bench/BenchPlan.h"
#include "bench/BenchSession.h"
#include "bench/BenchTable.h"
#include "bench/CommandFigures.h"
#include "bench/CountedSummary.h"
#include "bench/DxfRuns.h"
#include "bench/PeakMemory.h"
#include "bench/ReadyModule.h"
#include "bench/Timing.h"
#include "run/ScenarioFile.h"
#include "util/AtomicFile.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#if defined(_WIN32)
#  include <process.h>
#  define getpid _getpid
#else
#  include <unistd.h>
#endif

namespace host {

namespace {

namespace fs = std::filesystem;

// Module load to ready, again and again, each time in a session of its own.
std::vector<double> LoadTimes(const BenchOptions& options)
{
    std::vector<double> loadTimes;
    for (int i = 0; i < options.warmups + std::max(options.repetitions, 20); ++i) {
        BenchSession host({}, nullptr);
        ReadyModule module;
        const double start = Now();
        module.LoadToReady(*host.session, options.module);
        const double time = Now() - start;
        module.Release(*host.session);
        if (i >= options.warmups)
            loadTimes.push_back(time);
    }
    return loadTimes;
}

// The command line of `zarik-host run` that request stands for.
std::vector<std::string> RunArguments(const ScenarioFileRequest& request)
{
    std::vector<std::string> arguments = {"run",   request.scenario, "--module", request.module,
                                          "--out", *request.out,     "--trace",  *request.trace};
    if (request.calls)
        arguments.push_back("--calls");
    return arguments;
}

// The bytes of the files in folder.
double FolderBytes(const fs::path& folder)
{
    double bytes = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            bytes += (double)entry.file_size(error);
    return bytes;
}

// The whole scenario at every size, plainly and with --calls, in turns as
// well; then the plain run's peak memory at each size, in a process of its
// own, and what it wrote. The scenario files and their results go to folder.
std::vector<Figure> ScenarioRuns(const BenchOptions& options, const fs::path& folder, PeakMemory& peakMemory,
                                 BenchResults& results)
{
    const std::vector<int>& sizes = options.sizes;
    std::vector<ScenarioFileRequest> requests;  // each size plainly, then each with --calls
    for (bool calls : {false, true})
        for (int size : sizes) {
            const std::string name = "floor-" + std::to_string(size);
            const std::string run = name + (calls ? "-calls" : "");
            ScenarioFileRequest request;
            request.scenario = (folder / (name + ".json")).u8string();
            request.module = options.module;
            request.out = (folder / run).u8string();
            request.trace = (folder / (run + ".trace")).u8string();
            request.calls = calls;
            if (!calls)
                WriteFileAtomically(request.scenario, ScenarioText(size));
            requests.push_back(request);
        }
    std::vector<Timed> runs;
    CountedSummary counted;
    std::ostream quiet(&counted);
    std::map<size_t, double> summaryBytes;
    for (size_t i = 0; i < requests.size(); ++i) {
        const int size = sizes[i % sizes.size()];
        const ScenarioFileRequest& request = requests[i];
        runs.push_back({[] {},
                        [&counted, &quiet, &summaryBytes, i, size, request] {
                            counted.Restart();
                            quiet.clear();
                            if (RunScenarioFile(request, quiet, quiet) != ExitHeld)
                                throw BenchFailure("the scenario of " + std::to_string(size) +
                                                   " elements did not pass:\n" + counted.Start());
                            summaryBytes[i] = counted.Bytes();
                        },
                        [] {}});
    }
    const std::vector<double> medians = MeasureSideBySide(runs, options.warmups, options.repetitions);
    Figure scenarioRun{"scenario run", "run", {}};
    Figure callsRun{"scenario run --calls", "run", {}};
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        scenarioRun.seconds[size] = medians[i];
        callsRun.seconds[size] = medians[sizes.size() + i];
        // What the plain run wrote for a reader: the out folder and the
        // summary (the module's trace apart: its bytes are the module's own).
        results.outputBytes[size] = FolderBytes(fs::u8path(*requests[i].out)) + summaryBytes[i];
        std::error_code error;
        results.traceBytes[size] = (double)fs::file_size(fs::u8path(*requests[i].trace), error);
        std::string failure;
        if (std::optional<double> bytes = peakMemory.Of(RunArguments(requests[i]), failure))
            results.peakBytes[size] = *bytes;
        if (!failure.empty())
            throw BenchFailure(failure);
        if (std::optional<double> bytes = peakMemory.Of(RunArguments(requests[sizes.size() + i]), failure))
            results.callsPeakBytes[size] = *bytes;
        if (!failure.empty())
            throw BenchFailure(failure);
    }
    return {scenarioRun, callsRun};
}

}  // namespace

int RunBench(const BenchOptions& options, std::ostream& out, std::ostream& err)
{
    err.flush();  // nothing buffered may be written twice by the spawner
    PeakMemory peakMemory;
    BenchResults results;
    results.figures = CommandFigureRows();

    const bool keep = options.keep.has_value();
    const fs::path folder =
        keep ? fs::u8path(*options.keep) : fs::temp_directory_path() / ("zarik-bench-" + std::to_string((long)getpid()));
    auto dropFolder = [&] {
        if (!keep) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    };
    try {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            throw BenchBadInput(folder.u8string() + ": cannot create the folder: " + error.message());

        err << "module load to ready\n";
        results.loadTimes = LoadTimes(options);

        {
            BenchSession host({}, nullptr);
            ReadyModule module;
            module.LoadToReady(*host.session, options.module);
            MeasureCommands(options, module, results.figures, err);
            module.Release(*host.session);
        }

        err << "scenario runs at every size, " << options.warmups + options.repetitions << " rounds\n";
        for (Figure& figure : ScenarioRuns(options, folder, peakMemory, results))
            results.figures.push_back(std::move(figure));
        err << "runs of plans read from drawings at every drawing size\n";
        results.drawings = DxfPlanRuns(options, folder, peakMemory);
    } catch (const BenchBadInput& error) {
        err << "zarik-host bench: " << error.what() << "\n";
        dropFolder();
        return ExitBadInput;
    } catch (const std::bad_alloc&) {
        dropFolder();
        return ReportOutOfMemory(err, "bench", "measuring the plans of --sizes");
    } catch (const std::exception& error) {
        err << "zarik-host bench: " << error.what() << "\n";
        dropFolder();
        return ExitFailed;
    }
    dropFolder();

    WriteTable(out, options, results);
    if (options.json) {
        try {
            WriteFileAtomically(*options.json, ResultsJson(options, results));
        } catch (const std::exception& error) {
            err << "zarik-host bench: " << error.what() << "\n";
            return ExitBadInput;
        }
    }
    return ExitHeld;
}

}  // namespace host

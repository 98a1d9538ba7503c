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
#include "bench/DxfRuns.h"
#include "bench/PeakMemory.h"
#include "bench/ReadyModule.h"
#include "bench/Timing.h"
#include "run/ScenarioFile.h"
#include "util/AtomicFile.h"

#include <algorithm>
#include <filesystem>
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
    return {"run", request.scenario, "--module", request.module, "--out", *request.out, "--trace", *request.trace};
}

// The whole scenario at every size, in turns as well; then its peak memory
// at each size, in a process of its own. The scenario files and their
// results go to folder.
Figure ScenarioRuns(const BenchOptions& options, const fs::path& folder, PeakMemory& peakMemory,
                    std::map<int, double>& peakBytes)
{
    const std::vector<int>& sizes = options.sizes;
    std::vector<ScenarioFileRequest> requests;
    for (int size : sizes) {
        const std::string name = "floor-" + std::to_string(size);
        ScenarioFileRequest request;
        request.scenario = (folder / (name + ".json")).u8string();
        request.module = options.module;
        request.out = (folder / name).u8string();
        request.trace = (folder / (name + ".trace")).u8string();
        WriteFileAtomically(request.scenario, ScenarioText(size));
        requests.push_back(request);
    }
    std::vector<Timed> runs;
    std::ostringstream quiet;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        const ScenarioFileRequest& request = requests[i];
        runs.push_back({[] {},
                        [&quiet, size, request] {
                            quiet.str("");
                            if (RunScenarioFile(request, quiet, quiet) != ExitHeld)
                                throw BenchFailure("the scenario of " + std::to_string(size) +
                                                   " elements did not pass:\n" + quiet.str());
                        },
                        [] {}});
    }
    const std::vector<double> medians = MeasureSideBySide(runs, options.warmups, options.repetitions);
    Figure scenarioRun{"scenario run", "run", {}};
    for (size_t i = 0; i < sizes.size(); ++i) {
        scenarioRun.seconds[sizes[i]] = medians[i];
        std::string failure;
        if (std::optional<double> bytes = peakMemory.Of(RunArguments(requests[i]), failure))
            peakBytes[sizes[i]] = *bytes;
        if (!failure.empty())
            throw BenchFailure(failure);
    }
    return scenarioRun;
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
        results.figures.push_back(ScenarioRuns(options, folder, peakMemory, results.peakBytes));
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

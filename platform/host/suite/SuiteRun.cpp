// The run of a suite (see SuiteRun.h). Workers, as many as --jobs, each take
// the next scenario and run it in a process of its own; this thread shows
// the outcomes in the files' order as soon as each and those before it are
// in, and kills a run that takes longer than its time.
#include "suite/SuiteRun.h"

#include "run/ExitStatus.h"
#include "suite/JUnitFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace host {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A folder name for each scenario's results: its shown name with every
// byte but letters, digits, '.', '-' and '_' made '-', each name once.
std::vector<std::string> FolderNames(const std::vector<ScenarioFile>& files)
{
    std::vector<std::string> names;
    std::map<std::string, int> used;
    for (const ScenarioFile& file : files) {
        std::string name = file.name;
        // Only a name longer than the ending loses it, so ".json" alone is not cut to nothing
        // here. "suite/a b.json" ends up as "suite-a-b".
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
            name.resize(name.size() - 5);
        for (char& c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_'))
                c = '-';
        // Leading dots and dashes go, so "../x.json", by now "..-x", becomes "x" and the folder is
        // neither hidden nor taken for an option.
        while (!name.empty() && (name[0] == '.' || name[0] == '-'))
            name.erase(0, 1);
        if (name.size() > 120)
            name.resize(120);
        // Counted after the cut to 120 bytes, so long names that differ only further on are
        // numbered apart too: the first keeps the name, the second gets "-2" after it.
        const int seen = used[name]++;
        names.push_back(seen == 0 ? name : name + "-" + std::to_string(seen + 1));
    }
    return names;
}

// A fresh folder for the results when none is asked for, removed at the end.
fs::path TemporaryFolder()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "zarik-host-test-%08x", (unsigned)random());
        const fs::path folder = fs::temp_directory_path() / name;
        std::error_code error;
        // create_directory answers false for a folder that already exists, so only one made here
        // is accepted. That matters because RunSuite deletes the folder with all it holds; a taken
        // name just leads to another draw.
        if (fs::create_directory(folder, error))
            return folder;
    }
    throw std::runtime_error("no temporary folder could be made in " + fs::temp_directory_path().u8string());
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string Line(const ScenarioOutcome& outcome)
{
    switch (outcome.verdict) {
    case ScenarioOutcome::Verdict::Held:
        return "PASS " + outcome.file.name + " (" + std::to_string(outcome.expectations) + " expectation" +
               (outcome.expectations == 1 ? "" : "s") + ", " + Seconds(outcome.seconds) +
               (outcome.expectsNothing ? "; it expects nothing" : "") + ")";
    case ScenarioOutcome::Verdict::Failed: return "FAIL " + outcome.file.name + ": " + outcome.message;
    // The second space makes up for the shorter word, so names line up with those after PASS and
    // FAIL.
    case ScenarioOutcome::Verdict::BadInput: return "BAD  " + outcome.file.name + ": " + outcome.message;
    case ScenarioOutcome::Verdict::Broken: return "FAIL " + outcome.file.name + ": " + outcome.message;
    }
    return "";
}

// What the workers and the showing thread share. RunSuite fills it before the first worker starts
// and reads it freely after the joins; in between, its fields are touched only with lock held. The
// vectors have one slot per scenario, by its index in files.
struct Shared {
    std::mutex                           lock;
    std::condition_variable              changed;
    // Empty until the scenario's run has been read; that is how the showing thread knows which
    // lines it can write.
    std::vector<std::optional<ScenarioOutcome>> outcomes;
    // Points at the ChildProcess on a worker's stack, so that the showing thread can call Kill on
    // it; null before the run starts and once its Wait has returned.
    std::vector<ChildProcess*>           running;   // per scenario, while it runs
    std::vector<Clock::time_point>       started;
    std::vector<bool>                    timedOut;
    size_t                               next = 0;  // the next scenario to take
    // Reaches 0 only after the workers have stored their last outcomes, which makes it the showing
    // loop's signal to stop.
    int                                  workersLeft = 0;
};

}  // namespace

// Finds the files, makes the results folder, starts the workers, shows lines and enforces the time
// limit on the calling thread, then joins, counts and reports. A failure in the first two steps
// ends with ExitBadInput before any scenario runs.
int RunSuite(const SuiteRequest& request, std::ostream& out, std::ostream& err)
{
    std::vector<ScenarioFile> files;
    try {
        files = FindScenarioFiles(request.selection);
    } catch (const std::exception& error) {
        err << "zarik-host: test: " << error.what() << "\n";
        return ExitBadInput;
    }
    const bool keep = request.out.has_value();
    fs::path folder;
    try {
        if (keep) {
            folder = fs::u8path(*request.out);
            fs::create_directories(folder);
        } else {
            folder = TemporaryFolder();
        }
    } catch (const std::exception& error) {
        err << "zarik-host: test: " << (keep ? *request.out + ": cannot be made: " : std::string()) << error.what()
            << "\n";
        return ExitBadInput;
    }
    const std::string program = request.program.empty() ? OwnProgram() : request.program;
    const std::vector<std::string> names = FolderNames(files);
    const auto started = Clock::now();

    Shared shared;
    shared.outcomes.resize(files.size());
    shared.running.assign(files.size(), nullptr);
    shared.started.assign(files.size(), Clock::time_point());
    shared.timedOut.assign(files.size(), false);
    // No more workers than files, and at least one: 8 jobs for 3 files start 3 threads, and 0 jobs
    // start 1.
    const int jobs = std::max(1, std::min<int>(request.jobs, (int)files.size()));
    shared.workersLeft = jobs;

    // Captures the locals of RunSuite by reference, so each thread running it must be joined
    // before they go out of scope.
    auto work = [&] {
        for (;;) {
            size_t at;
            {
                std::lock_guard<std::mutex> hold(shared.lock);
                // The break also leaves the guard's scope, which frees the lock before it is taken
                // again below the loop; std::mutex must not be locked twice by one thread.
                if (shared.next >= files.size())
                    break;
                at = shared.next++;
            }
            const fs::path results = folder / fs::u8path(names[at]);
            const std::string summaryPath = results.u8string() + ".summary";
            std::error_code ignored;
            // In a kept folder an earlier suite may have left results under this name; its
            // result.json could otherwise be read as this run's.
            fs::remove_all(results, ignored);
            // The trace, like the standard output and the summary, goes beside the results folder
            // under the same name, not into it.
            std::vector<std::string> args = {"run", files[at].path, "--out", results.u8string(), "--trace",
                                             results.u8string() + ".trace"};
            if (request.module) {
                args.push_back("--module");
                args.push_back(*request.module);
            }
            const auto begun = Clock::now();
            ChildEnd end;
            try {
                ChildProcess child(program, args, results.u8string() + ".stdout", summaryPath);
                {
                    std::lock_guard<std::mutex> hold(shared.lock);
                    shared.running[at] = &child;
                    shared.started[at] = begun;
                }
                // Waits without the lock; holding it would stop the other workers and keep the
                // showing thread from killing this very run.
                end = child.Wait();
                std::lock_guard<std::mutex> hold(shared.lock);
                // Cleared under the lock while child still exists: the showing thread calls Kill
                // only on a pointer it finds non-null under the same lock, so it cannot reach a
                // child already destroyed.
                shared.running[at] = nullptr;
            } catch (const std::exception& error) {
                // A child that cannot be started becomes this scenario's outcome and the worker
                // goes on to the next. An exception leaving the thread's function would end the
                // whole program.
                end.how = std::string("not starting: ") + error.what();
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
            bool timedOut;
            {
                std::lock_guard<std::mutex> hold(shared.lock);
                // The flag is set under the lock before Kill, so a killed run is seen as timed out
                // here. Once running is null the flag no longer changes.
                timedOut = shared.timedOut[at];
            }
            ScenarioOutcome outcome =
                ReadOutcome(files[at], end, timedOut, seconds, summaryPath, results.u8string(), request.timeoutSeconds);
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.outcomes[at] = std::move(outcome);
            shared.changed.notify_all();
        }
        std::lock_guard<std::mutex> hold(shared.lock);
        --shared.workersLeft;
        shared.changed.notify_all();
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < jobs; ++i)
        workers.emplace_back(work);

    // The lines in the files' order; a run over its time is killed, looked
    // at each second and whenever a run ends.
    size_t shown = 0;
    {
        std::unique_lock<std::mutex> hold(shared.lock);
        for (;;) {
            // Lines keep the files' order: if the third run ends before the second, its outcome
            // waits in its slot until the second has been shown.
            while (shown < files.size() && shared.outcomes[shown]) {
                const std::string line = Line(*shared.outcomes[shown]);
                // The line is already a copy, so a slow out does not hold up the workers. Outcomes
                // that arrive meanwhile are found when the loop tests the next slot.
                hold.unlock();
                out << line << "\n" << std::flush;
                hold.lock();
                ++shown;
            }
            // Tested with the lock held since the last look at outcomes, and workers store before
            // they count down, so at 0 no line is still to come.
            if (shared.workersLeft == 0)
                break;
            const auto now = Clock::now();
            for (size_t i = 0; i < files.size(); ++i)
                if (shared.running[i] != nullptr && !shared.timedOut[i] &&
                    now - shared.started[i] > std::chrono::seconds(request.timeoutSeconds)) {
                    shared.timedOut[i] = true;
                    shared.running[i]->Kill();
                }
            // Gives up the lock while it sleeps. The one-second limit is needed because a hanging
            // run notifies nobody; a wake without cause does no harm, as the loop tests everything
            // again. A run may thus outlive its limit by about a second.
            shared.changed.wait_for(hold, std::chrono::seconds(1));
        }
    }
    // From here on no other thread uses shared, so the lock is no longer taken.
    for (std::thread& worker : workers)
        worker.join();
    for (; shown < files.size(); ++shown)
        if (shared.outcomes[shown])
            out << Line(*shared.outcomes[shown]) << "\n";

    std::vector<ScenarioOutcome> outcomes;
    for (std::optional<ScenarioOutcome>& outcome : shared.outcomes)
        outcomes.push_back(std::move(*outcome));
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    int passed = 0, failed = 0, bad = 0, nothing = 0;
    for (const ScenarioOutcome& outcome : outcomes) {
        passed += outcome.verdict == ScenarioOutcome::Verdict::Held ? 1 : 0;
        // Failed counts whatever did not hold, bad input included: 5 held, 2 failed and 1 bad give
        // "5 passed, 3 failed", with 1 of the failed named as bad input.
        failed += outcome.verdict != ScenarioOutcome::Verdict::Held ? 1 : 0;
        bad += outcome.verdict == ScenarioOutcome::Verdict::BadInput ? 1 : 0;
        nothing += outcome.expectsNothing ? 1 : 0;
    }
    // Bad input outranks a failed expectation, so one refused scenario decides the status however
    // many others failed.
    int status = bad > 0 ? ExitBadInput : failed > 0 ? ExitFailed : ExitHeld;
    if (request.junit) {
        try {
            WriteJUnitFile(*request.junit, outcomes, seconds);
        } catch (const std::exception& error) {
            err << "zarik-host: test: " << error.what() << "\n";
            // A report that cannot be written changes the status even when all scenarios held, but
            // the closing lines still follow.
            status = ExitBadInput;
        }
    }
    if (keep)
        out << "results in " << folder.u8string() << "\n";
    else {
        std::error_code ignored;
        // The outcomes were read into memory by the workers, so nothing below needs the folder.
        // Failing to remove it does not change the status.
        fs::remove_all(folder, ignored);
    }
    if (nothing > 0)
        out << "warning: " << nothing << " scenario" << (nothing == 1 ? " expects" : "s expect")
            << " nothing (no expect step, no expectAtEnd)\n";
    if (bad > 0)
        out << bad << " of the failed " << (bad == 1 ? "is" : "are") << " bad input (exit status 2)\n";
    out << passed << " passed, " << failed << " failed\n";
    return status;
}

}  // namespace host

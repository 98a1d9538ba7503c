// zarik-host serve: reads the scenario (or takes the sample plan), binds the
// loopback address, runs the module on a thread of its own -- the host's
// user-interface thread -- with the page as its user, serves the page until
// the user quits or the process is told to stop (SIGINT or SIGTERM; on
// Windows the console's Ctrl-C, Ctrl-Break or close), then shuts the module
// down as `run` does.
#include "serve/Serve.h"

#include "module/ModuleLoader.h"
#include "run/ExitStatus.h"
#include "run/ScenarioReader.h"
#include "run/ScenarioRunner.h"
#include "scenario/dxf/DxfPlan.h"
#include "scenario/dxf/DxfScenario.h"
#include "serve/Assets.h"
#include "serve/LiveUser.h"
#include "serve/ServedScenario.h"
#include "serve/StopSignals.h"
#include "serve/SystemRandom.h"
#include "serve/WebServer.h"
#include "session/ShellOpen.h"
#include "util/OutOfMemory.h"

#include <atomic>
#include <cstring>
#include <cstdio>
#include <thread>

namespace host {

namespace {

// The host's summary: kept for the page until the page's data takes it, and
// echoed to standard error as the session goes: in blocks, at least at each
// flush (the live user flushes before the module waits for the page), not a
// write for every piece, so that a command that sums up 100,000 changes
// costs a few writes, not 100,000. Written and taken by the module's thread
// only.
class LogBuffer : public std::streambuf {
public:
    explicit LogBuffer(std::ostream& echo) : echo(echo) {}
    ~LogBuffer() override { Echo(); }
    std::string& Text() { return text; }

protected:
    int overflow(int c) override
    {
        if (c != EOF) {
            const char byte = (char)c;
            xsputn(&byte, 1);
        }
        return c;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        text.append(bytes, (size_t)count);
        pending.append(bytes, (size_t)count);
        if (pending.size() >= EchoBlock)
            Echo();
        return count;
    }
    int sync() override
    {
        Echo();
        return 0;
    }

private:
    static constexpr size_t EchoBlock = 64 * 1024;

    void Echo()
    {
        if (pending.empty())
            return;
        echo.write(pending.data(), (std::streamsize)pending.size());
        echo.flush();
        pending.clear();
    }

    std::ostream& echo;
    std::string   text;
    std::string   pending;  // written, not yet echoed
};

}  // namespace

int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err)
{
    // The scenario the session starts from: its plan, selection and host
    // faults, and the text of them that Save writes back.
    Scenario scenario;
    std::string sourceText;
    size_t stepsLeft = 0;
    try {
        ServedScenario served = LoadServedScenario(options.scenario);
        scenario = std::move(served.scenario);
        sourceText = std::move(served.sourceText);
        stepsLeft = served.stepsLeft;
    } catch (const ScenarioError& error) {
        err << "zarik-host: " << options.scenario.value_or("the sample plan") << ": " << error.where << ": "
            << error.what() << "\n";
        return ExitBadInput;
    } catch (const OutOfMemory& error) {
        return ReportOutOfMemory(err, error.file, error.doing);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(err, options.scenario.value_or("the sample plan"),
                                 options.scenario && IsDrawingFile(*options.scenario) ? "reading the drawing"
                                                                                      : "reading the scenario");
    } catch (const std::exception& error) {
        err << error.what() << "\n";
        return ExitBadInput;
    }
    if (stepsLeft > 0)
        err << "serve: the scenario's " << stepsLeft << " steps are not taken; the page's user takes the steps\n";

    // 128 random bits from the system.
    std::string randomSource;
    const std::string token = RandomHex(16, &randomSource);
    if (token.empty()) {
        err << "zarik-host: no random session token: " << randomSource << " gave none\n";
        return ExitBadInput;
    }

    LogBuffer logBuffer(err);
    std::ostream log(&logBuffer);
    // A drawing's plan is summed up first, as run's summary does: what was
    // read, what was left out and what could not be held as it is.
    if (scenario.drawing)
        for (const std::string& note : scenario.drawing->notes)
            log << note << "\n";
    LiveUser user(scenario, std::move(sourceText), logBuffer.Text(), options.calls);
    WebServer server(user, token, scenario.name + "-session.json");
    std::string why;
    if (!server.Bind(options.port, &why)) {
        err << "zarik-host: " << why << "\n";
        return ExitBadInput;
    }

    // The system's stop signals are taken by this thread alone, between its
    // looks at the session.
    StopSignals stopSignals;

    // The module's thread: the whole run, as `run` does it, with the page's
    // user taking the steps.
    std::atomic<bool> moduleDone{false};
    std::string       failure;
    int               status = ExitHeld;
    // Where memory ran out, if it did: the session's run or the page's
    // server. Either ends the session (the module released, as at Quit)
    // with ExitOutOfMemory.
    std::atomic<const char*> outOfMemory{nullptr};
    std::thread moduleThread([&] {
        TraceCapture trace;
        try {
            ScenarioRunner runner(scenario, options.module, log, trace,
                          options.openUrls ? UrlLauncher(&LaunchWebAddress) : UrlLauncher(), &user,
                          options.calls);
            RunOutcome record = runner.Run();
            status = record.FailedCount() == 0 ? ExitHeld : ExitFailed;
        } catch (const std::bad_alloc&) {
            outOfMemory = "running the session";
        } catch (const ScenarioError& error) {
            failure = error.where + ": " + error.what();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        log.flush();
        user.End();
        moduleDone = true;
    });

    const std::string session = options.scenario.value_or("the sample plan");
    if (!user.WaitUntilReady()) {
        moduleThread.join();
        if (outOfMemory)
            return ReportOutOfMemory(err, session, outOfMemory.load());
        err << (failure.empty() ? std::string("zarik-host: the session ended before it started") : failure) << "\n";
        return ExitBadInput;
    }
    out << "zarik-host serve: " << server.Address() << std::endl;
    std::atomic<bool> serverDone{false};
    std::thread serverThread([&] {
        // Memory that runs out in the server (many large answers at once)
        // ends the session as a stop signal does, not the process.
        try {
            server.Serve();
        } catch (const std::bad_alloc&) {
            outOfMemory = "serving the page";
        }
        serverDone = true;
    });

    bool asked = false;
    while (!moduleDone) {
        std::string said = stopSignals.Wait(std::chrono::milliseconds(200));
        if (said.empty() && serverDone && outOfMemory)
            said = "out of memory while serving the page";
        if (!said.empty() && !asked) {
            err << "serve: " << said << "; ending the session\n";
            PageAction quit;
            quit.kind = PageAction::Kind::Quit;
            std::string ignored;
            user.Queue(std::move(quit), &ignored);
            asked = true;
        }
    }
    moduleThread.join();
    // A moment for the page's last look at the ended session.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server.Stop();
    serverThread.join();
    if (outOfMemory)
        return ReportOutOfMemory(err, session, outOfMemory.load());
    if (!failure.empty()) {
        err << "zarik-host: " << failure << "\n";
        return ExitBadInput;
    }
    return status;
}

}  // namespace host

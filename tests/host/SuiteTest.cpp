// zarik-host test's runs that go wrong, with a stand-in for the run that
// misbehaves as a module may (tests/suite holds the rest, through the host):
// a run that hangs is killed at its time, one that crashes or runs out of
// memory fails, each with its line and the closing count. (Linux: the
// stand-ins are shell scripts.)
#include "suite/SuiteRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(Suite, ARunThatHangsCrashesOrRunsOutOfMemoryFailsWithItsLine)
{
    const fs::path folder = fs::u8path(::testing::TempDir()) / "zarik-suite-runs";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "a.json") << "{}";
    const struct {
        const char* script;   // the run's stand-in
        int         status;   // the suite's
        std::string line;     // a part of the scenario's line
    } cases[] = {
        {"exec sleep 60", 1, "FAIL " + (folder / "a.json").string() + ": timed out after 1 s (--timeout), killed"},
        {"echo 'step 1: pick' >&2; kill -SEGV $$", 1, ": the run ended by signal 11"},
        {"echo 'zarik-host: a.json: out of memory while running the scenario' >&2; exit 4", 1,
         ": exit status 4: zarik-host: a.json: out of memory while running the scenario"},
        {"exit 0", 0, "PASS "},
    };
    for (const auto& c : cases) {
        const fs::path program = folder / "run.sh";
        std::ofstream(program) << "#!/bin/sh\n" << c.script << "\n";
        chmod(program.c_str(), 0755);
        host::SuiteRequest request;
        request.selection.paths = {(folder / "a.json").string()};
        request.timeoutSeconds = 1;
        request.program = program.string();
        std::ostringstream out, err;
        const auto started = std::chrono::steady_clock::now();
        const int status = host::RunSuite(request, out, err);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.script;
        EXPECT_EQ(status, c.status) << c.script << ": " << out.str() << err.str();
        EXPECT_NE(out.str().find(c.line), std::string::npos) << c.script << ": " << out.str();
        EXPECT_NE(out.str().find(c.status == 0 ? "\n1 passed, 0 failed\n" : "\n0 passed, 1 failed\n"),
                  std::string::npos)
            << out.str();
    }
    fs::remove_all(folder);
}

}  // namespace

// zarik-host test [PATH...]: scenario files run side by side, one verdict
// over them (the run itself is the suite's, suite/SuiteRun.h).
#include "commands/Commands.h"

#include "suite/SuiteRun.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <thread>

namespace host {

CommandAction TestCommand(CLI::App& app)
{
    auto request = std::make_shared<SuiteRequest>();
    // hardware_concurrency may answer 0 when the number is not known, which the max turns into 1;
    // the min caps large machines. So 0 gives 1, 8 gives 8 and 128 gives 64. The cap is for the
    // default only: --jobs takes up to 256.
    request->jobs = (int)std::max(1u, std::min(std::thread::hardware_concurrency(), 64u));
    app.add_option("PATH", request->selection.paths,
                   "Scenario files, and folders whose *.json files are\n"
                   "scenarios (with -r their folders' too). Default: the\n"
                   "current folder.")
        ->type_name("");
    // Given twice, or with a value as in `--recursive=false`, the flag is refused.
    app.add_flag("-r,--recursive", request->selection.recursive,
                 "Search the folders' folders too (but hidden ones).")
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
        ->disable_flag_override();
    app.add_option("-j,--jobs", request->jobs,
                   "Runs at once, each in a process of its own. Default:\n"
                   "the number of processors.")
        ->type_name("N")
        ->check(CLI::Range(1, 256).description(""));
    // Without allow_extra_args(false) an option that fills a list would also take the arguments
    // after its value: in `-k door a.json` the path would become a second pick. Each -k takes one
    // TEXT. An empty one is refused, as every name holds it.
    app.add_option("-k", request->selection.picks,
                   "Run only the scenarios whose name (as the lines show\n"
                   "it) holds TEXT; given more than once, any of them.")
        ->type_name("TEXT")
        ->allow_extra_args(false)
        ->check([](const std::string& text) { return text.empty() ? std::string("the value is empty") : std::string(); });
    AddFileToWriteOption(app, "--junit", request->junit,
                         "Write the outcomes as JUnit XML to FILE: a testcase for\n"
                         "each scenario, the failed expectation as its failure's\n"
                         "message.");
    // Left unset when not given, which is how the suite can tell that the results are not to be
    // kept.
    AddPathOption(app, "--out", request->out, "DIR",
                  "Keep each scenario's results there (DIR/NAME/, its\n"
                  "trace and summary beside). Default: they go to a\n"
                  "temporary folder, removed at the end.");
    // Not added through AddModuleOption, which would fill in DefaultModulePath(): here the request
    // is left as it was unless the option is given, and each run finds its own default.
    app.add_option("--module", request->module,
                   "The module file for every run. Default: each run's\n"
                   "own, \"Zarik Accessories 8.0.apx\" beside zarik-host.")
        ->type_name("PATH")
        ->check([](const std::string& text) { return text.empty() ? std::string("the value is empty") : std::string(); });
    // The range starts at 1, so 0 cannot be used to turn the limit off; its top is one day (24 *
    // 60 * 60).
    app.add_option("--timeout", request->timeoutSeconds,
                   "A run that takes longer is killed and fails. Default: 600.")
        ->type_name("SECONDS")
        ->check(CLI::Range(1, 86400).description(""));
    app.footer(R"(Runs every scenario file the paths name, each as `zarik-host run` runs it, in
a process of its own, several at once. Writes a line for each, in the files'
order, as soon as it and those before it are done:
  PASS tests/scenarios/case-change.json (46 expectations, 0.05 s)
  FAIL tests/scenarios/mine.json: step 2: expectation /steps/1/expect/texts failed: ...
  BAD  tests/scenarios/typo.json: typo.json: /steps/0/munu: unknown key "munu" ...
then the closing line "N passed, N failed".

Exit status:
  0  every scenario held
  1  one failed (an expectation, problems or leaks; a run that crashed, ran
     out of memory or took longer than --timeout)
  2  bad input: a bad command line, a path that is not there, no scenario
     found, or a scenario the host refused as bad input)");
    return [request](std::ostream& out, std::ostream& err) {
        // Only now, with parsing over, does an empty list mean that no path was given. The lambda
        // can change the request because its captured pointer is constant, not the object it
        // points to.
        if (request->selection.paths.empty())
            request->selection.paths.push_back(".");
        return RunSuite(*request, out, err);
    };
}

}  // namespace host

// zarik-host run SCENARIO.json: one scenario file, worked from start to end
// (the run itself is RunScenario, run/ScenarioFile.h, shared with the bench).
#include "commands/Commands.h"

#include "run/ScenarioFile.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace host {

CommandAction RunCommand(CLI::App& app)
{
    auto request = std::make_shared<RunRequest>();
    app.add_option("SCENARIO.json", request->scenario,
                   "The scenario: the plan, the selection, the user's steps\n"
                   "and what is expected (docs/scenarios.md).")
        ->type_name("")
        ->required();
    AddModuleOption(app, request->module);
    AddPathOption(app, "--out", request->out, "DIR",
                  "Where the results go. Default: a folder named after\n"
                  "the scenario file (without \".json\") in the current\n"
                  "folder. It holds result.json (plans before and after,\n"
                  "undo history, lifecycle results, menu, module ids,\n"
                  "calls per host entry, addresses the module opened,\n"
                  "problems, leaks, expectations), plan-before.svg,\n"
                  "plan-after.svg, the pictures the steps asked for, and\n"
                  "plan-after.dxf when the plan is a DXF drawing.");
    AddPathOption(app, "--trace", request->trace, "FILE",
                  "Write the module's trace (every byte it printed) to\n"
                  "FILE instead of standard output.");
    AddFlag(app, "--trace-lines", request->traceLines,
            "Write the trace as the module writes it, each line as\n"
            "soon as it is complete (to standard output or the\n"
            "--trace file), instead of all of it at once after the\n"
            "run. A run that stops for a bad scenario has then shown\n"
            "its trace up to there; a trace file is removed.");
    AddOpenUrlsOption(app, request->openUrls);
    AddFlag(app, "--calls", request->calls,
            "Record every host call the module makes, decoded: its\n"
            "arguments and records, its answer, its step, and GSRoot's\n"
            "handle events; listed at the end of the summary, one line\n"
            "a call, and kept in result.json (\"hostCalls\").");
    app.footer(R"(Reads and checks the scenario, loads the module, takes it through its lifecycle
(DescribeAddOn, RegisterInterface, Initialize), works the scenario's steps
(menu picks, selections, clicks, points, pictures, expectations), closes the
dialogs left open, calls ReleaseAddOn, unloads the module and checks for
leaked handles, open changes and palettes left registered.

Output:
  standard output  the module's trace, byte for byte (unless --trace)
  standard error   a summary: what was loaded, each step, named changes with
                   texts before and after, inputs, dialogs and alerts, failed
                   expectations, problems, leaks, and a final line
                   "scenario NAME: N expectations held"
  Both are given once the run is over; the out folder and the trace file are
  written after the run, each file whole or not at all. A bad scenario or
  module writes nothing, also when a step turns out wrong while the module
  runs (a point nobody asked for, a click on a dialog that is not open).

Exit status:
  0  every expectation held
  1  an expectation failed, or there were unexpected problems or leaks
  2  bad input: bad command line, bad scenario file (the message names the
     place as a JSON pointer or line:column), or a file that is not a usable
     module for this host)");
    return [request](std::ostream& out, std::ostream& err) { return RunScenario(*request, out, err); };
}

}  // namespace host

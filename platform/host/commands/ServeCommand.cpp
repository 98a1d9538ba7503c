// zarik-host serve [SCENARIO.json | DRAWING.dxf]: the emulated host as a web page
// (serve/), in both builds.
#include "commands/Commands.h"
#include "serve/Serve.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace host {

CommandAction ServeCommand(CLI::App& app)
{
    // Shared with the returned action, because CLI11 stores references to these members and fills
    // them only when the command line is parsed, after this function has ended.
    auto options = std::make_shared<ServeOptions>();
    // Not marked required, unlike the scenario of run: left out, the member keeps the value
    // ServeOptions gave it. The empty type name keeps CLI11's own type word out of the help.
    app.add_option("SCENARIO.json", options->scenario,
                   "The scenario whose plan, selection and host faults the\n"
                   "session starts from (its steps are not taken), or a DXF\n"
                   "drawing (.dxf) whose plan it starts from. Default: a\n"
                   "small sample plan.")
        ->type_name("");
    AddModuleOption(app, options->module);
    // The bounds are inclusive, so 0 and 65535 pass and 70000 is refused while parsing, before the
    // module is loaded. The emptied description keeps the range text out of the help, which then
    // shows just N.
    app.add_option("--port", options->port, "The port on 127.0.0.1. Default: 0, a free port.")
        ->type_name("N")
        ->check(CLI::Range(0, 65535).description(""));
    AddOpenUrlsOption(app, options->openUrls);
    AddFlag(app, "--calls", options->calls,
            "Record every host call the module makes, decoded as run\n"
            "--calls does, for the page's \"Host calls\" pane (off by\n"
            "default: at a large plan they take much memory).");
    app.footer(R"(Loads the module as run does and serves one page on 127.0.0.1 only. Prints the
page's address, with a random session token that every request must present;
requests without it, or naming another Host or a foreign Origin, are refused.
On the page: the plan (click and shift-click select), the add-on's menu, the
open dialogs as DG draws them (click their items, hover for tooltips), alerts,
the pending point or line input (click the plan, Escape cancels), the trace,
the undo history, and "Save as scenario": the session so far as a scenario
file that run replays. The host's summary goes to standard error.
Ends when the page quits, or on SIGINT or SIGTERM (on Windows Ctrl-C, Ctrl-Break
or the console's close): the module is shut down as run does (exit 0; 1 with
problems or leaks; 2 for bad input or a port in use).)");
    // Standard output and standard error are handed on unchanged, and RunServe's answer becomes
    // the exit status.
    return [options](std::ostream& out, std::ostream& err) { return RunServe(*options, out, err); };
}

}  // namespace host

// zarik-host bench: its options and its run are the bench's own (bench/).
#include "commands/Commands.h"

#include "bench/Bench.h"
#include "bench/BenchOptions.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace host {

CommandAction BenchCommand(CLI::App& app)
{
    // The options are shared because they are filled when the command line is parsed, after this
    // function has returned. A local object would be gone by then.
    auto options = std::make_shared<BenchOptions>();
    AddBenchOptions(app, *options);
    app.footer(R"(For plans of --sizes elements, half texts and half text labels, all selected,
measures "To Uppercase" and the align command in each direction, each beside
its floor (the same host calls and trace lines made by a plain loop, without
the module's logic), a whole scenario run from its file (and its peak memory,
in a process of its own), and the module's load to ready. Each figure is the
median of --repetitions runs after --warmups runs. Prints a table of
microseconds per element, the growth from the smallest plan to the largest and
the module-to-floor ratios. Exit 1 when a run went wrong (the module left its
work undone, a scenario failed), 2 for bad input.)");
    // Capturing the pointer by value keeps the options alive as long as the action. RunBench's
    // result is passed on unchanged, so the exit codes named in the footer are its own.
    return [options](std::ostream& out, std::ostream& err) { return RunBench(*options, out, err); };
}

}  // namespace host

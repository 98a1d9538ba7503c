// zarik-host bench: its options here, its run the bench's own (bench/).
#include "commands/Commands.h"

#include "bench/Bench.h"
#include "bench/BenchOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>

namespace host {

namespace {

constexpr int mostRuns = 10000000;

// "1000,10000,100000": each a plan size from 2 elements, kept ascending and
// each once.
std::vector<int> SizeList(const std::string& option, const std::string& list)
{
    const CLI::Validator size = CLI::Range(2, mostRuns);
    std::vector<int> sizes;
    if (list.empty())
        throw CLI::ValidationError(option, "no size given");
    // Every comma stands between two sizes: "10," and "10,,20" are refused,
    // not read as the sizes they happen to hold.
    for (size_t start = 0;;) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, comma - start);
        if (item.empty())
            throw CLI::ValidationError(option, "an empty size in \"" + list.substr(0, 64) +
                                                      (list.size() > 64 ? "...\"" : "\"") +
                                                      " (sizes are separated by single commas)");
        const std::string error = size(item);
        if (!error.empty())
            throw CLI::ValidationError(option, error);
        sizes.push_back(std::stoi(item));
        if (comma == list.size())
            break;
        start = comma + 1;
    }
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// --sizes, --drawing-sizes, --repetitions, --warmups, --module, --keep and
// --json on app, into options.
void AddBenchOptions(CLI::App& app, BenchOptions& options)
{
    app.add_option_function<std::string>(
           "--sizes", [&options](const std::string& list) { options.sizes = SizeList("--sizes", list); },
           "The plans' sizes, in elements, each from 2. Default:\n"
           "1000,10000,100000.")
        ->type_name("N,N,...");
    app.add_option_function<std::string>(
           "--drawing-sizes",
           [&options](const std::string& list) { options.drawingSizes = SizeList("--drawing-sizes", list); },
           "The drawings' sizes, in TEXTs, each from 2. Default:\n"
           "100000,1000000.")
        ->type_name("N,N,...");
    app.add_option("--repetitions", options.repetitions,
                   "The runs each figure is the median of. Default: 7.")
        ->type_name("N")
        ->check(CLI::Range(1, mostRuns).description(""));
    app.add_option("--warmups", options.warmups, "The runs before those, not counted. Default: 1.")
        ->type_name("N")
        ->check(CLI::Range(0, mostRuns).description(""));
    AddModuleOption(app, options.module);
    AddPathOption(app, "--keep", options.keep, "DIR", "Keep the scenario files and their results there.");
    AddFileToWriteOption(app, "--json", options.json, "Write the figures as JSON too.");
}

}  // namespace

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

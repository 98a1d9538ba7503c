/*
 * Carries out one zarik-host command line and turns its outcome into an exit status.
 * RunCommandLine picks help, compare-traces, bench or serve by the first argument; whatever is
 * left goes to ParseOptions, which accepts only "run". A run then passes through fixed stages: the
 * options, the scenario, the Runner that yields a RunRecord, and last the trace, the summary and
 * the result files, in that order. Output goes to the two streams the caller hands in. In the run
 * stages, errors travel as exceptions up to RunCommandLine, which turns each into one message and
 * ExitBadInput.
 */
#include "Cli.h"

#include "Bench.h"
#include "ModuleLoader.h"
#include "AtomicFile.h"
#include "Report.h"
#include "Runner.h"
#include "Scenario.h"
#include "Trace.h"

#if defined(ZARIK_HAS_SERVE)
#  include "serve/Serve.h"
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>

namespace host {

namespace {

// What a run was asked for. An empty scenario means none was seen yet, which ParseOptions relies
// on to tell a first file name from a second. An out without a value leads to a folder named after
// the scenario, a trace without one to the caller's trace stream.
struct Options {
    std::string                scenario;
    std::string                module;
    std::optional<std::string> out;
    std::optional<std::string> trace;
    bool                       openUrls = false;
    bool                       traceLines = false;  // the trace written as it comes, line by line
};

// Tells an option that was not given (nullopt) from one that was. A value found is never empty,
// since TakeValueOption refuses empty ones before they reach the map.
std::optional<std::string> Value(const std::map<std::string, std::string>& values, const std::string& name)
{
    auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Sorts the arguments after "run" in one pass, in whatever order they come, and throws UsageError
// at the first that does not fit. For example {"run", "a.json", "--out=r", "--open-urls"} gives
// scenario "a.json", out "r", openUrls true and the default module.
Options ParseOptions(const std::vector<std::string>& args)
{
    if (args.empty() || args[0] != "run")
        throw UsageError(args.empty() ? "no command given" : "unknown command \"" + args[0] + "\"");
    Options options;
    std::map<std::string, std::string> values;
    for (size_t i = 1; i < args.size(); ++i) {
        // Has to come before the tests below: an option with a value also starts with "-" and
        // would be refused there as unknown. When it returns true, i may have moved on to the
        // value, so that the loop's ++i steps past both.
        if (TakeValueOption(args, &i, {"--module", "--out", "--trace"}, values))
            continue;
        const std::string& arg = args[i];
        // The switches are compared whole and take no value: "--open-urls=1" matches neither here
        // nor in TakeValueOption and ends as an unknown option.
        if (arg == "--open-urls") {
            options.openUrls = true;
        } else if (arg == "--trace-lines") {
            // A lone "-" is not taken for an option but falls through to the scenario's name.
            options.traceLines = true;
        } else if (arg.rfind("-", 0) == 0 && arg != "-") {
            throw UsageError("unknown option \"" + arg + "\"");
        } else if (options.scenario.empty()) {
            options.scenario = arg;
        } else {
            throw UsageError("more than one scenario file given");
        }
    }
    if (options.scenario.empty())
        throw UsageError("no scenario file given");
    // The argument of value_or is evaluated in any case, so DefaultModulePath runs even when
    // --module was given.
    options.module = Value(values, "--module").value_or(DefaultModulePath());
    options.out = Value(values, "--out");
    options.trace = Value(values, "--trace");
    return options;
}

}  // namespace

std::string DefaultModulePath()
{
    // The two parts are joined as they are, with no separator put between, so the result lies in
    // that folder only if ExecutableFolder ends its answer with one.
    return ExecutableFolder() + "Zarik Accessories 8.0.apx";
}

// Takes the option at args[*i] if its name is among options, written "--name value" or
// "--name=value", and files it in values under its name. False means the argument is not one of
// these, with *i and values untouched, so the caller can try other readings. *i must be a valid
// index; on success it stands on the last argument used. A missing, empty or repeated value throws
// UsageError.
bool TakeValueOption(const std::vector<std::string>& args, size_t* i, const std::vector<std::string>& options,
                     std::map<std::string, std::string>& values)
{
    const std::string& arg = args[*i];
    // Only an argument starting with "--" is split, and at its first '=': "--module=a=b.apx" has
    // it at 8, so the name is "--module" and the value "a=b.apx". Otherwise equals is npos and
    // substr gives the whole argument, so a file called "plan=2.json" stays in one piece.
    const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    if (std::find(options.begin(), options.end(), name) == options.end())
        return false;
    std::string value;
    if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
    } else {
        if (*i + 1 >= args.size())
            throw UsageError(name + " needs a value");
        // The next argument is taken as it stands, even if it begins with a dash: "--out --trace"
        // makes "--trace" the folder.
        value = args[++*i];
    }
    // Catches both "--out=" and an empty argument after "--out".
    if (value.empty())
        throw UsageError(name + " needs a value");
    // emplace leaves an entry that is already there alone and reports false, which is how a
    // repetition shows, also across the two spellings.
    if (!values.emplace(name, value).second)
        throw UsageError(name + " is given twice");
    return true;
}

std::string HelpText()
{
    // A raw string: it ends at the first closing parenthesis directly followed by a double quote,
    // so the text must not contain that pair. Nothing ties it to the parsers; an option added or
    // renamed there has to be changed here by hand.
    return R"(zarik-host: the emulated host that loads the Zarik Accessories module and
lets a scripted user work a plan with it.

Usage:
  zarik-host run SCENARIO.json [--module PATH] [--out DIR] [--trace FILE] [--trace-lines]
                 [--open-urls]
  zarik-host bench [--sizes N,N,...] [--repetitions N] [--warmups N] [--module PATH]
                   [--keep DIR] [--json FILE]
  zarik-host serve [SCENARIO.json] [--module PATH] [--port N] [--open-urls]
  zarik-host compare-traces EXPECTED ACTUAL
  zarik-host --help

  run SCENARIO.json  Reads and checks the scenario, loads the module, takes it
                     through its lifecycle (DescribeAddOn, RegisterInterface,
                     Initialize), works the scenario's steps (menu picks,
                     selections, clicks, points, pictures, expectations),
                     closes the dialogs left open, calls ReleaseAddOn, unloads
                     the module and checks for leaked handles, open changes
                     and palettes left registered.
  --module PATH      The module file. Default: "Zarik Accessories 8.0.apx" in
                     the folder of this program.
  --out DIR          Where the results go. Default: a folder named after the
                     scenario file (without ".json") in the current folder.
                     It holds result.json (plans before and after, undo
                     history, lifecycle results, menu, module ids, calls per
                     host entry, addresses the module opened, problems,
                     leaks, expectations),
                     plan-before.svg, plan-after.svg and the pictures the
                     steps asked for.
  --trace FILE       Write the module's trace (every byte it printed) to FILE
                     instead of standard output.
  --trace-lines      Write the trace as the module writes it, each line as soon
                     as it is complete (to standard output or the --trace
                     file), instead of all of it at once after the run. A run
                     that stops for a bad scenario has then shown its trace up
                     to there; a trace file is removed.
  --open-urls        Start the browser for web addresses the module opens.
                     Without it every ShellExecuteA call of the module is
                     only recorded (result.json "opened", the summary) and
                     answered as done; nothing is started. With it, "open" of
                     an http:// or https:// address is handed on (xdg-open on
                     Linux, the system's ShellExecuteA on Windows, no shell in
                     between); anything else is still only recorded.

Output:
  standard output    the module's trace, byte for byte (unless --trace)
  standard error     a summary: what was loaded, each step, named changes with
                     texts before and after, inputs, dialogs and alerts,
                     failed expectations, problems, leaks, and a final line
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
     module for this host

  bench              Measures how the module's commands and the host grow with
                     the plan: for plans of --sizes elements (default
                     1000,10000,100000), half texts and half text labels, all
                     selected, "To Uppercase" and the align command in each
                     direction, each beside its floor (the same host calls
                     and trace lines made by a plain loop, without the
                     module's logic), a whole scenario run from its file (and
                     its peak memory, in a process of its own), and the
                     module's load to ready. Each figure is the median of
                     --repetitions runs (default 7) after --warmups runs
                     (default 1). Prints a table of microseconds per element,
                     the growth from the smallest plan to the largest and the
                     module-to-floor ratios. --keep DIR keeps the scenario
                     files and their results there; --json FILE writes the
                     figures as JSON too. Exit 1 when a run went wrong (the
                     module left its work undone, a scenario failed).
  serve [SCENARIO.json]
                     The emulated host as a web page, to try the module by
                     hand (Linux build). Loads the module as run does, on the
                     scenario's plan, selection and host faults (its steps
                     are not taken) or on a small sample plan, and serves one
                     page on 127.0.0.1 only, at --port N (default 0: a free
                     port). Prints the page's address, with a random session
                     token that every request must present; requests without
                     it, or naming another Host or a foreign Origin, are
                     refused. On the page: the plan (click and shift-click
                     select), the add-on's menu, the open dialogs as DG draws
                     them (click their items, hover for tooltips), alerts,
                     the pending point or line input (click the plan, Escape
                     cancels), the trace, the undo history, and "Save as
                     scenario": the session so far as a scenario file that
                     run replays. The host's summary goes to standard error.
                     Ends when the page quits, or on SIGINT or SIGTERM: the
                     module is shut down as run does (exit 0; 1 with
                     problems or leaks; 2 for bad input or a port in use).
                     --open-urls as for run.
  compare-traces EXPECTED ACTUAL
                     Compares two trace files as a scenario's "trace"
                     expectation does: byte for byte, but the date and time in
                     the banner "zarik accessories Add-On, built on ..., at
                     ...". Exit 0 when they match, else 1 with the first line
                     that differs on standard error.

The scenario format is described in docs/scenarios.md.
)";
}

namespace {

// zarik-host compare-traces A B: the traces' first difference, if any.
int CompareTraces(const std::vector<std::string>& args, std::ostream& out)
{
    // args still holds the command itself, hence three for two files.
    if (args.size() != 3) {
        out << "zarik-host: compare-traces needs two trace files (see zarik-host --help)\n";
        return ExitBadInput;
    }
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        // Binary mode keeps line ends as they are on Windows too, where text mode would turn
        // "\r\n" into "\n" and hide a difference.
        std::ifstream file(std::filesystem::u8path(args[(size_t)i + 1]), std::ios::binary);
        if (!file.is_open()) {
            out << args[(size_t)i + 1] << ": cannot be read\n";
            return ExitBadInput;
        }
        std::ostringstream bytes;
        // For an empty file this inserts nothing and sets failbit on bytes, but str() still gives
        // the empty text, so an empty trace is compared like any other.
        bytes << file.rdbuf();
        texts[i] = bytes.str();
    }
    // An empty answer stands for a match; otherwise it is the description printed below.
    const std::string difference = TraceDifference(texts[0], texts[1]);
    if (difference.empty())
        return ExitHeld;
    out << args[1] << " (expected) and " << args[2] << " (actual): " << difference << "\n";
    return ExitFailed;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& traceOut, std::ostream& summary)
{
    // Help counts only as the sole argument. "run --help" reaches ParseOptions and is refused as
    // an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        traceOut << HelpText();
        return ExitHeld;
    }
    if (!args.empty() && args[0] == "compare-traces")
        return CompareTraces(args, summary);
    if (!args.empty() && args[0] == "bench")
        return RunBench(args, traceOut, summary);
    if (!args.empty() && args[0] == "serve") {
#if defined(ZARIK_HAS_SERVE)
        return RunServe(args, traceOut, summary);
#else
        summary << "zarik-host: serve is not part of this build (the Linux build of zarik-host has it)\n";
        return ExitBadInput;
#endif
    }
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const UsageError& error) {
        summary << "zarik-host: " << error.what() << " (see zarik-host --help)\n";
        return ExitBadInput;
    }

    Scenario scenario;
    try {
        scenario = LoadScenarioFile(options.scenario);
    } catch (const std::exception& error) {
        // Written without a prefix, unlike a ScenarioError from the run below, which gets the
        // scenario's path and the place put before it.
        summary << error.what() << "\n";
        return ExitBadInput;
    }

    // The trace and the summary are held back until the run is over: a step
    // that finds the scenario wrong while the module runs ends it like a file
    // the reader refuses, with one message and nothing else.
    // With --trace-lines the trace goes out as it comes instead, each line
    // flushed as soon as it is complete.
    const bool toFile = options.trace.has_value();
    // Declared before the TraceCapture whose callback writes through live, so it is destroyed
    // after it. live stays null when the trace is held back; the later steps go by that.
    std::ofstream liveFile;
    std::ostream* live = nullptr;
    if (options.traceLines) {
        if (toFile) {
            // Opened before the module runs, so a path that cannot be written is refused without
            // starting anything.
            liveFile.open(std::filesystem::u8path(*options.trace), std::ios::binary | std::ios::trunc);
            if (!liveFile) {
                summary << "zarik-host: " << *options.trace << ": cannot be written\n";
                return ExitBadInput;
            }
        }
        live = toFile ? &liveFile : &traceOut;
    }
    // Undoes a live trace file when the run is refused; it does nothing if the trace is held back
    // or goes to traceOut. The file is closed first because Windows does not normally delete an
    // open one, and the error_code form of remove does not throw over a failed deletion, so the
    // run's own error still gets reported.
    auto dropLiveFile = [&] {
        if (live == &liveFile) {
            liveFile.close();
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::u8path(*options.trace), ignored);
        }
    };
    TraceCapture trace(live == nullptr ? std::function<void(const std::string&)>()
                                       : [live](const std::string& bytes) {
                                             live->write(bytes.data(), (std::streamsize)bytes.size());
                                             // Pieces need not be whole lines: "ab" is written but
                                             // may wait in the stream's buffer, and a following
                                             // "c\n" flushes "abc\n" together.
                                             if (bytes.find('\n') != std::string::npos)
                                                 live->flush();
                                         });
    std::ostringstream runSummary;
    RunRecord record;
    try {
        // The runner writes to runSummary, not to summary, so the catch blocks below can drop what
        // a refused run had reported and give their one message. It lives only inside this try
        // block and is gone before scenario is emptied further down.
        Runner runner(scenario, options.module, runSummary, trace,
                      options.openUrls ? UrlLauncher(&LaunchWebAddress) : UrlLauncher());
        // The particular errors are caught before std::exception; a general handler placed first
        // would take those derived from it and lose the ScenarioError's place.
        record = runner.Run();
    } catch (const BadModule& error) {
        dropLiveFile();
        summary << error.what() << "\n";
        return ExitBadInput;
    } catch (const ScenarioError& error) {
        dropLiveFile();
        summary << options.scenario << ": " << error.where << ": " << error.what() << "\n";
        return ExitBadInput;
    } catch (const std::exception& error) {
        dropLiveFile();
        summary << "zarik-host: " << error.what() << "\n";
        return ExitBadInput;
    }
    // A live trace is already out, and printing record.trace as well would give it twice. One held
    // back for a file is written further down.
    if (live != nullptr) {
        live->flush();
        if (live == &liveFile)
            liveFile.close();
    } else if (!toFile) {
        traceOut << record.trace << std::flush;
    }
    summary << runSummary.str();
    runSummary = std::ostringstream();

    // Has to be worked out before scenario is emptied, as it needs the name: "align" gives the
    // folder "align" in the current one. u8string returns a std::string in C++17; from C++20 on it
    // is a std::u8string, which would not compile here.
    const std::string folder = options.out ? *options.out : (std::filesystem::current_path() /
                                                             std::filesystem::u8path(scenario.name)).u8string();
    scenario = Scenario();  // what the run left is all in the record now
    try {
        // By now the trace and summary streams have had their text, so a failure to write the
        // files adds a message after them and changes the exit status.
        if (toFile && live == nullptr)
            WriteFileAtomically(*options.trace, record.trace);
        WriteResults(record, folder);
    } catch (const std::exception& error) {
        summary << "zarik-host: " << error.what() << "\n";
        return ExitBadInput;
    }
    summary << "results in " << folder << "\n";
    return record.FailedCount() == 0 ? ExitHeld : ExitFailed;
}

}  // namespace host

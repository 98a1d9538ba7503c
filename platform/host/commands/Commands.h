// What the commands of zarik-host share: their exit status, the module file
// they load unless told otherwise, the options more than one of them takes,
// and the whole run of a scenario file, which `run` is and the bench times.
// Each command is a file of its own in this folder, registered in
// CommandTable.cpp; none includes another.
#ifndef ZARIK_HOST_COMMANDS_H
#define ZARIK_HOST_COMMANDS_H

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace host {

constexpr int ExitHeld = 0;      // every expectation held
constexpr int ExitFailed = 1;    // an expectation failed, or problems or leaks
constexpr int ExitBadInput = 2;  // bad command line, scenario or module
// Memory ran out: a drawing or scenario larger than the 32-bit process can
// hold. Not 3, which is what a Windows program's abort() ends with.
constexpr int ExitOutOfMemory = 4;

// The one line for memory run out while doing something on file (a drawing,
// a scenario), "zarik-host: FILE: out of memory while DOING", on err; answers
// ExitOutOfMemory.
int ReportOutOfMemory(std::ostream& err, const std::string& file, const std::string& doing);

// The module file used unless --module names another: "Zarik Accessories
// 8.0.apx" in the folder of this program.
std::string DefaultModulePath();

// --module PATH on app, into path, which starts as DefaultModulePath().
CLI::Option* AddModuleOption(CLI::App& app, std::string& path);
// An option whose value names a file or folder; the value may not be empty.
CLI::Option* AddPathOption(CLI::App& app, const std::string& name, std::optional<std::string>& path,
                           const std::string& typeName, const std::string& description);
// A flag: given once or not at all, and never with a value.
CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool& value, const std::string& description);
// --open-urls on app, into open.
CLI::Option* AddOpenUrlsOption(CLI::App& app, bool& open);

// ---- the run of a scenario file --------------------------------------------------

// What `zarik-host run` is asked to do.
struct RunRequest {
    std::string                scenario;    // the scenario file
    std::string                module;      // the module file
    std::optional<std::string> out;         // the results' folder; none: one named after the scenario
    std::optional<std::string> trace;       // the trace's file; none: traceOut
    bool                       openUrls = false;
    bool                       traceLines = false;  // the trace written as it comes, line by line
    bool                       calls = false;       // every host call decoded, in the summary and result.json
};

// Runs the scenario: the trace to traceOut (or the trace file), the summary
// and every error to summary, the results into the out folder. Answers the
// exit status; for bad input nothing is written but the error.
int RunScenario(const RunRequest& request, std::ostream& traceOut, std::ostream& summary);

// ---- the commands -------------------------------------------------------------------

// Runs a command once its options are parsed: out is standard output, err
// standard error. Answers the exit status.
using CommandAction = std::function<int(std::ostream& out, std::ostream& err)>;

// Each declares its command's arguments and options on app and answers the
// action, which runs the command with what they were given.
CommandAction RunCommand(CLI::App& app);
CommandAction BenchCommand(CLI::App& app);
CommandAction ServeCommand(CLI::App& app);
CommandAction CompareTracesCommand(CLI::App& app);
CommandAction CompareCallsCommand(CLI::App& app);

}  // namespace host

#endif

// What the commands of zarik-host share: the module file they load unless
// told otherwise and the options more than one of them takes; their exit
// status is the run layer's (run/ExitStatus.h). Each command is a file of its
// own in this folder, registered in CommandTable.cpp; none includes another.
#ifndef ZARIK_HOST_COMMANDS_H
#define ZARIK_HOST_COMMANDS_H

#include "run/ExitStatus.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace host {

// The module file used unless --module names another: "Zarik Accessories
// 8.0.apx" in the folder of this program.
std::string DefaultModulePath();

// --module PATH on app, into path, which starts as DefaultModulePath().
CLI::Option* AddModuleOption(CLI::App& app, std::string& path);
// An option whose value names a file or folder; the value may not be empty.
CLI::Option* AddPathOption(CLI::App& app, const std::string& name, std::optional<std::string>& path,
                           const std::string& typeName, const std::string& description);
// An option whose value names a file the command writes: its folder must be
// there already (a mistyped folder is refused, never made in passing).
CLI::Option* AddFileToWriteOption(CLI::App& app, const std::string& name, std::optional<std::string>& path,
                                  const std::string& description);
// A flag: given once or not at all, and never with a value.
CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool& value, const std::string& description);
// --open-urls on app, into open.
CLI::Option* AddOpenUrlsOption(CLI::App& app, bool& open);

// The whole of a file a command reads (a trace, a result file): true with its
// bytes in text; false when it cannot be read or is a folder, with one line
// on err saying so ("PATH: is a folder, not a file").
bool ReadInputFile(const std::string& path, std::string& text, std::ostream& err);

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
CommandAction TestCommand(CLI::App& app);

}  // namespace host

#endif

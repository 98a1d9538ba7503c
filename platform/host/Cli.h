// The command line of zarik-host, and the program itself.
#ifndef ZARIK_HOST_CLI_H
#define ZARIK_HOST_CLI_H

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

constexpr int ExitHeld = 0;      // every expectation held
constexpr int ExitFailed = 1;    // an expectation failed, or problems or leaks
constexpr int ExitBadInput = 2;  // bad command line, scenario or module

// Runs zarik-host with args (without the program name); the trace goes to
// traceOut unless --trace names a file, the summary and errors to summary.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& traceOut, std::ostream& summary);

std::string HelpText();

// ---- what the commands share -------------------------------------------------

// A mistake on the command line; the command exits with ExitBadInput.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The module file used unless --module names another: "Zarik Accessories
// 8.0.apx" in the folder of this program.
std::string DefaultModulePath();

// When args[*i] is one of the options that take a value ("--out DIR" or
// "--out=DIR"): stores the value in values under the option's name, moves
// *i past what it took and answers true. Throws UsageError for a value that
// is missing or empty, or an option given twice.
bool TakeValueOption(const std::vector<std::string>& args, size_t* i, const std::vector<std::string>& options,
                     std::map<std::string, std::string>& values);

}  // namespace host

#endif

// The command line of zarik-host, and the program itself.
#ifndef ZARIK_HOST_CLI_H
#define ZARIK_HOST_CLI_H

#include <ostream>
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

}  // namespace host

#endif

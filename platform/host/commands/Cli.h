// The command line of zarik-host: the commands of commands/CommandTable.cpp,
// each a subcommand of one parser, which writes the help and refuses a
// command line that does not fit.
#ifndef ZARIK_HOST_CLI_H
#define ZARIK_HOST_CLI_H

#include "commands/Commands.h"  // the exit status

#include <ostream>
#include <string>
#include <vector>

namespace host {

// Runs zarik-host with args (without the program name): out is standard
// output (the trace, the help), err standard error (the summary, every
// error). A command line that does not fit gets one line on err, starting
// "zarik-host: ", and ExitBadInput.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace host

#endif

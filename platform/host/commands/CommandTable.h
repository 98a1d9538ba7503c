// The commands of zarik-host, one row each: the command line (Cli.cpp) makes
// a subcommand of every row and runs the one given.
#ifndef ZARIK_HOST_COMMAND_TABLE_H
#define ZARIK_HOST_COMMAND_TABLE_H

#include "commands/Commands.h"

#include <vector>

namespace host {

struct Command {
    const char* name;     // "run"
    const char* summary;  // its line in zarik-host --help, and the head of its own help
    // Declares its arguments and options and answers the function that runs it.
    CommandAction (*define)(CLI::App& app);
};

const std::vector<Command>& CommandTable();

}  // namespace host

#endif

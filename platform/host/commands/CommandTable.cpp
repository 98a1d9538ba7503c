#include "commands/CommandTable.h"

namespace host {

const std::vector<Command>& CommandTable()
{
    static const std::vector<Command> table = {
        {"run", "Runs a scenario file and checks its expectations", RunCommand},
        {"test", "Runs folders of scenario files side by side, with one verdict", TestCommand},
        {"bench", "Times the commands and the host on growing plans", BenchCommand},
        {"serve", "The host as a web page, to try the module", ServeCommand},
        {"compare-traces", "Compares two traces as a \"trace\" expectation does", CompareTracesCommand},
        {"compare-calls", "Compares the host calls of two result files (run --calls)", CompareCallsCommand},
    };
    return table;
}

}  // namespace host

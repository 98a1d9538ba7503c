// zarik-host compare-traces EXPECTED ACTUAL: the traces' first difference,
// if any, as a scenario's "trace" expectation finds it.
#include "commands/Commands.h"

#include "util/Trace.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace host {

namespace {

struct TracePair {
    std::string expected, actual;
};

// Unlike compare-calls, this does not parse what it reads: both files go to TraceDifference as
// plain text, and an empty answer means they match.
int CompareTraces(const TracePair& files, std::ostream& err)
{
    std::string texts[2];
    const std::string* const paths[2] = {&files.expected, &files.actual};
    // Index 0 is the expected trace and 1 the actual one, in both arrays. The first file that
    // cannot be read ends the command, with ReadInputFile's line as its message, and the other is
    // then not read.
    for (int i = 0; i < 2; ++i)
        if (!ReadInputFile(*paths[i], texts[i], err))
            return ExitBadInput;
    const std::string difference = TraceDifference(texts[0], texts[1]);
    if (difference.empty())
        return ExitHeld;
    err << files.expected << " (expected) and " << files.actual << " (actual): " << difference << "\n";
    return ExitFailed;
}

}  // namespace

CommandAction CompareTracesCommand(CLI::App& app)
{
    // Shared with the action because the parser fills the strings only after this function has
    // returned.
    auto files = std::make_shared<TracePair>();
    app.add_option("EXPECTED", files->expected, "The trace expected.")->type_name("")->required();
    app.add_option("ACTUAL", files->actual, "The trace a run wrote.")->type_name("")->required();
    app.footer(R"(Compares byte for byte, but the date and time in the banner "zarik accessories
Add-On, built on ..., at ...". Exit 0 when the traces match, else 1 with the
first line that differs on standard error; 2 when a file cannot be read or is
a folder.)");
    return [files](std::ostream&, std::ostream& err) { return CompareTraces(*files, err); };
}

}  // namespace host

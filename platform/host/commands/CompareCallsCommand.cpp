// zarik-host compare-calls A B: the host calls of two result files (each of
// a `run --calls`), the first call in which they differ and how.
#include "commands/Commands.h"

#include "calls/CallsComparison.h"
#include "session/PlanJson.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace host {

namespace {

// The strings stay empty until the parser fills them from the two positional arguments.
struct ResultPair {
    std::string a, b;
};

// Answers ExitHeld when the calls agree, ExitFailed when they differ and ExitBadInput when no
// comparison could be made, so a status of "differ" is never given for a file that could not be
// used.
int CompareCalls(const ResultPair& files, std::ostream& err)
{
    Json logs[2];
    const std::string* const paths[2] = {&files.a, &files.b};
    for (int i = 0; i < 2; ++i) {
        std::string text;
        if (!ReadInputFile(*paths[i], text, err))
            return ExitBadInput;
        // With exceptions turned off, malformed text gives a discarded value instead of throwing.
        // The one test below then covers both broken JSON and sound JSON of another kind, such as
        // a bare list.
        Json result = Json::parse(text, nullptr, false);
        if (result.is_discarded() || !result.is_object()) {
            err << *paths[i] << ": not a result file (JSON object)\n";
            return ExitBadInput;
        }
        // A result without "hostCalls" goes on as a null value; it is not refused here but left to
        // the comparison to judge.
        logs[i] = result.contains("hostCalls") ? std::move(result["hostCalls"]) : Json();
    }
    std::string difference;
    try {
        difference = calls::CallsDifference(logs[0], logs[1], files.a, files.b);
    } catch (const std::exception& error) {
        err << error.what() << "\n";
        return ExitBadInput;
    }
    if (difference.empty())
        return ExitHeld;
    err << files.a << " and " << files.b << ": " << difference;
    return ExitFailed;
}

}  // namespace

CommandAction CompareCallsCommand(CLI::App& app)
{
    // The options keep references to these strings and write them during parsing, after this
    // function has returned. The action's shared pointer keeps them alive and sees the parsed
    // values; a copy of the pair taken here would stay empty.
    auto files = std::make_shared<ResultPair>();
    app.add_option("A", files->a, "A result.json of `zarik-host run --calls`.")->type_name("")->required();
    app.add_option("B", files->b, "Another, e.g. of the other target or of the module changed.")
        ->type_name("")
        ->required();
    app.footer(R"(Compares the host calls of the two results ("hostCalls": every call decoded,
then the handles). Exit 0 when they are the same; else 1, with the first call
that differs on standard error: which argument or answer differs, and both
calls as `run --calls` shows them. 2 when a file cannot be read, is not JSON
or holds no host calls, or names a folder.)");
    return [files](std::ostream&, std::ostream& err) { return CompareCalls(*files, err); };
}

}  // namespace host

// zarik-host run SCENARIO.json: one scenario file, worked from start to end
// (the run itself is RunScenarioFile, run/ScenarioFile.h, shared with the bench);
// zarik-host run --list KIND: what a scenario may hold, from the host's own
// tables.
#include "commands/Commands.h"

#include "entries/EntryTable.h"
#include "report/PictureSize.h"
#include "run/ScenarioFile.h"
#include "run/checks/Checks.h"
#include "run/steps/Steps.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace host {

namespace {

// Rows as columns two spaces apart, the last one as it comes.
void WriteColumns(std::ostream& out, const std::vector<std::vector<std::string>>& rows)
{
    // One width for each column but a row's last, which needs no padding. Rows may differ in
    // length, so the list grows as longer ones turn up.
    std::vector<size_t> widths;
    for (const std::vector<std::string>& row : rows)
        for (size_t i = 0; i + 1 < row.size(); ++i) {
            // The max keeps the list from shrinking. After a row of three cells it holds two
            // widths; the next row starts again at i = 0, and a plain resize to 1 would drop the
            // second.
            widths.resize(std::max(widths.size(), i + 1), 0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    for (const std::vector<std::string>& row : rows) {
        std::string line;
        // Each cell but the last is filled up to its column's width plus two spaces. With "expect
        // and expectAtEnd" (22 characters) the widest, "expect only" (11) gets 22 - 11 + 2 = 13
        // spaces. The subtraction cannot go below zero, as the first pass saw every one of these
        // cells.
        for (size_t i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i] + std::string(widths[i] - row[i].size() + 2, ' ') : row[i];
        // An empty last cell, as a check that is not always made has, would leave the padding of
        // the column before it at the line's end.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << "\n";
    }
}

// The step kinds in the order the file format lists them; the checks in the
// order the host makes them, with where they may stand and whether they are
// made where left out; the host entries with their names, whether their
// calls name one element, and what the host does for them.
int WriteList(const std::string& which, std::ostream& out)
{
    std::vector<std::vector<std::string>> rows;
    // The last branch takes whatever is neither "steps" nor "checks". The --list option accepts
    // only three words, so that is "entries"; a fourth word added there needs a branch of its own
    // here.
    if (which == "steps") {
        for (const StepKind& kind : StepKinds())
            rows.push_back({kind.key});
    } else if (which == "checks") {
        for (const CheckKind& kind : CheckKinds())
            rows.push_back({kind.key,
                            kind.scope == CheckKind::Scope::Steps ? "expect only"
                            : kind.scope == CheckKind::Scope::End ? "expectAtEnd only"
                                                                  : "expect and expectAtEnd",
                            kind.always ? "made where left out" : ""});
    } else {
        for (const entries::EntryRow& row : HostEntries())
            rows.push_back({std::to_string(row.number), row.name,
                            row.names == entries::Names::OneElement ? "one element" : "-", row.does});
    }
    WriteColumns(out, rows);
    return ExitHeld;
}

}  // namespace

CommandAction RunCommand(CLI::App& app)
{
    // The parser writes into this object through references after this function has returned, so
    // the callback and the action below share its ownership.
    auto request = std::make_shared<ScenarioFileRequest>();
    // Empty means that no list was asked for: the option's check refuses an empty value, so the
    // action can choose by this text alone.
    auto list = std::make_shared<std::string>();
    // Not marked as required, since --list stands without it; the rule that ties the two together
    // is in the callback below.
    CLI::Option* scenario = app.add_option("SCENARIO.json", request->scenario,
                                           "The scenario: the plan, the selection, the user's steps\n"
                                           "and what is expected (docs/scenarios.md).")
                                ->type_name("");
    CLI::Option* listed = app.add_option("--list", *list,
                                         "List what a scenario may hold instead of running one:\n"
                                         "steps (the kinds of step), checks (those of an expect)\n"
                                         "or entries (the host entries, which faults may name).")
                              ->type_name("KIND")
                              ->check(CLI::IsMember({"steps", "checks", "entries"}).description(""));
    // A scenario is required unless a list is asked for, and goes with no
    // list: refused as the parser refuses a command line.
    app.parse_complete_callback([scenario, listed] {
        // The counts tell whether an option was given, whatever its value. `run` alone fails here,
        // `run a.json --list steps` fails at the next test, and either one by itself passes both.
        if (scenario->count() == 0 && listed->count() == 0)
            throw CLI::RequiredError("SCENARIO.json");
        if (scenario->count() != 0 && listed->count() != 0)
            throw CLI::ExcludesError("--list", "SCENARIO.json");
    });
    AddModuleOption(app, request->module);
    // The option writes to an optional, which stays unset when --out is not given, so the run can
    // tell a folder the user chose from the default. The limit in the help text is built from
    // ReadablePlanElements and follows it when it changes.
    AddPathOption(app, "--out", request->out, "DIR",
                  "Where the results go. Default: a folder named after\n"
                  "the scenario file (without \".json\") in the current\n"
                  "folder. It holds result.json (the plan after, the\n"
                  "elements the run changed as they were before, undo\n"
                  "history, lifecycle results, menu, module ids, calls\n"
                  "per host entry, addresses the module opened, problems,\n"
                  "leaks, expectations), plan-before.svg and\n"
                  "plan-after.svg (for plans of up to " + std::to_string(ReadablePlanElements) + " elements\n"
                  "unless --pictures), the pictures the steps asked for,\n"
                  "and plan-after.dxf when the plan is a DXF drawing.");
    AddFileToWriteOption(app, "--trace", request->trace,
                         "Write the module's trace (every byte it printed) to\n"
                         "FILE instead of standard output. Its folder must be\n"
                         "there.");
    AddFlag(app, "--trace-lines", request->traceLines,
            "Write the trace as the module writes it, each line as\n"
            "soon as it is complete (to standard output or the\n"
            "--trace file), instead of all of it at once after the\n"
            "run. A run that stops at a step it cannot take has then\n"
            "shown its trace up to there.");
    AddFlag(app, "--pictures", request->pictures,
            "Draw plan-before.svg and plan-after.svg whatever the\n"
            "plan's size: beyond " + std::to_string(ReadablePlanElements) + " elements they are left out\n"
            "unasked, as no one can read them.");
    AddOpenUrlsOption(app, request->openUrls);
    AddFlag(app, "--accept", request->accept,
            "Write the scenario file back with what this run observed:\n"
            "each expect's keys given the values seen (an empty expect\n"
            "gets the trace, the changed texts and boxes and the undo\n"
            "history; a file with none gets one after its last step),\n"
            "every other byte as it was. Exit 0 once written.");
    // This flag is one of four ways to turn recording on; the callback below sets the same field
    // for the three options that imply it.
    AddFlag(app, "--calls", request->calls,
            "Record every host call the module makes, decoded: its\n"
            "arguments and records, its answer, its step, and GSRoot's\n"
            "handle events; listed at the end of the summary, one line\n"
            "a call, and kept in result.json (\"hostCalls\").");
    // The list is kept as text during parsing and turned into entries in the callback below, once
    // it has been accepted.
    auto entries = std::make_shared<std::string>();
    CLI::Option* callEntries =
        app.add_option("--calls-entries", *entries,
                       "Record only these entries' calls (with --calls implied):\n"
                       "numbers or names, by commas (144,ACAPI_Element_Change),\n"
                       "AllocateHandle and FreeHandle for GSRoot's handle events.")
            ->type_name("LIST")
            ->check(CLI::Validator(
                [](std::string& list) {
                    // Parsed here only for its errors, and the result is dropped. A validator
                    // answers an empty string to accept a value and a message to refuse it, so the
                    // exception's text becomes the parser's error and a bad list is refused with
                    // the command line, before any run starts.
                    try {
                        calls::ParseCallEntries(list);
                        return std::string();
                    } catch (const std::exception& error) {
                        return std::string(error.what());
                    }
                },
                ""));
    // The option is kept, as are the two beside it, so that the callback can ask whether it was
    // given.
    CLI::Option* callFile = AddPathOption(app, "--calls-file", request->callLog.file, "FILE",
                                          "Write the recorded calls' lines to FILE instead of the\n"
                                          "summary (with --calls implied); result.json keeps them.");
    CLI::Option* callTable = AddFlag(app, "--calls-table", request->callLog.table,
                                     "End the summary with a table of each entry's calls,\n"
                                     "errors and time (with --calls implied). The times differ\n"
                                     "from run to run; nothing else holds them.");
    // Runs after the options are parsed and checked, so the list converted here has already passed
    // the validator. The options captured belong to app, which must still be there when this runs.
    app.callback([request, entries, callEntries, callFile, callTable] {
        if (callEntries->count() != 0)
            request->callLog.entries = calls::ParseCallEntries(*entries);
        // Only ever sets the field to true, so a plain --calls is never undone. `--calls-entries
        // 144` alone ends with the entries set and calls true, as if --calls had been given too.
        if (callEntries->count() != 0 || callFile->count() != 0 || callTable->count() != 0)
            request->calls = true;
    });
    app.footer(R"(Reads and checks the scenario, loads the module, takes it through its lifecycle
(DescribeAddOn, RegisterInterface, Initialize), works the scenario's steps
(menu picks, selections, clicks, points, pictures, expectations), closes the
dialogs left open, calls ReleaseAddOn, unloads the module and checks for
leaked handles, open changes and palettes left registered.

Output:
  standard output  the module's trace, byte for byte (unless --trace)
  standard error   a summary: what was loaded, each step, named changes with
                   texts before and after, inputs, dialogs and alerts, failed
                   expectations, problems, leaks, and a final line
                   "scenario NAME: N expectations held"
  Both are given once the run is over; the out folder and the trace file are
  written after the run, each file whole or not at all. A bad scenario file
  or module writes nothing but its message. A step that cannot be taken when
  its turn comes (a point nobody asked for, a click on a dialog that is not
  open) ends the run: what the steps before it did is written, marked cut
  short at that step (result.json "cutShort"), and the step's error is the
  last line of the summary; exit status 2.

Exit status:
  0  every expectation held
  1  an expectation failed, or there were unexpected problems or leaks
  2  bad input: bad command line, bad scenario file (the message names the
     place as a JSON pointer or line:column), or a file that is not a usable
     module for this host)");
    // The choice is made when the action runs, since list is still empty while this function does
    // its work. With a list, the request is not used at all: options such as --out are parsed but
    // have no effect.
    return [request, list](std::ostream& out, std::ostream& err) {
        return list->empty() ? RunScenarioFile(*request, out, err) : WriteList(*list, out);
    };
}

}  // namespace host

#include "commands/Cli.h"

#include "commands/CommandTable.h"

#include "BuildVersion.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <new>
#include <utility>

namespace host {

namespace {

const char* const about = "zarik-host: the emulated host that loads the Zarik Accessories module and\n"
                          "lets a scripted user work a plan with it.";

const char* const footer = R"(Each command tells its arguments and options: zarik-host COMMAND --help.

Exit status: 0 when every expectation held; 1 when one failed, or there were
problems or leaks; 2 for bad input (a bad command line, scenario file or
module file); 4 when memory ran out (a drawing or scenario larger than this
32-bit program can hold).

The scenario format is described in docs/scenarios.md.)";

// "zarik-host (Zarik Accessories 8.0), commit 3f2a..., dated 2027-01-03
// 02:58:29 UTC": what --version writes; the date is the build's, as the
// module's banner has it (the last commit's, unless SOURCE_DATE_EPOCH gave
// another when the build was configured).
std::string VersionText()
{
    return std::string("zarik-host (Zarik Accessories 8.0), ") + ZARIK_BUILD_COMMIT + ", dated " + ZARIK_BUILD_DATE;
}

// An error as one line of the summary.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    CLI::App app(about, "zarik-host");
    app.get_formatter()->column_width(24);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->label("REQUIRED", "");  // the usage line tells: optional ones are in brackets
    app.allow_windows_style_options(false);  // "/work/x.json" is a path on every target, never an option
    app.require_subcommand(0, 1);
    app.footer(footer);
    app.set_version_flag("--version", VersionText(), "Print the build's commit and date and exit");
    std::vector<std::pair<CLI::App*, CommandAction>> commands;
    for (const Command& command : CommandTable()) {
        CLI::App* sub = app.add_subcommand(command.name, command.summary);
        sub->group("Commands");
        commands.emplace_back(sub, command.define(*sub));
    }

    try {
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));  // CLI11 takes them last first
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return ExitHeld;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return ExitHeld;
    } catch (const CLI::ParseError& error) {
        const std::vector<CLI::App*> given = app.get_subcommands();
        const std::string command = given.empty() ? std::string() : given.front()->get_name() + " ";
        err << "zarik-host: " << (given.empty() ? std::string() : given.front()->get_name() + ": ")
            << OneLine(error.what()) << " (see zarik-host " << command << "--help)\n";
        return ExitBadInput;
    }
    for (const auto& [sub, action] : commands)
        if (sub->parsed()) {
            // What a command does not report itself with the file it was
            // working on is still one line, never a bare std::bad_alloc.
            try {
                return action(out, err);
            } catch (const std::bad_alloc&) {
                return ReportOutOfMemory(err, sub->get_name(), "running the command");
            }
        }
    err << "zarik-host: no command given (see zarik-host --help)\n";
    return ExitBadInput;
}

}  // namespace host

// What the commands share (see Commands.h): the default module and the
// options more than one command takes, declared once so that they read and
// refuse alike everywhere.
#include "commands/Commands.h"

#include "ModuleLoader.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace host {

namespace {

// A file or folder named by an empty text is no file at all.
const CLI::Validator notEmpty(
    [](const std::string& value) { return value.empty() ? std::string("the value is empty") : std::string(); }, "");

}  // namespace

int ReportOutOfMemory(std::ostream& err, const std::string& file, const std::string& doing)
{
    err << "zarik-host: " << file << ": out of memory while " << doing << "\n";
    err.flush();
    return ExitOutOfMemory;
}

std::string DefaultModulePath()
{
    return ExecutableFolder() + "Zarik Accessories 8.0.apx";
}

CLI::Option* AddModuleOption(CLI::App& app, std::string& path)
{
    path = DefaultModulePath();
    return app.add_option("--module", path,
                          "The module file. Default: \"Zarik Accessories 8.0.apx\"\n"
                          "in the folder of this program.")
        ->type_name("PATH")
        ->check(notEmpty);
}

CLI::Option* AddPathOption(CLI::App& app, const std::string& name, std::optional<std::string>& path,
                           const std::string& typeName, const std::string& description)
{
    return app.add_option(name, path, description)->type_name(typeName)->check(notEmpty);
}

CLI::Option* AddFlag(CLI::App& app, const std::string& name, bool& value, const std::string& description)
{
    return app.add_flag(name, value, description)
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
        ->disable_flag_override();
}

CLI::Option* AddOpenUrlsOption(CLI::App& app, bool& open)
{
    return AddFlag(app, "--open-urls", open,
                   "Start the browser for web addresses the module opens.\n"
                   "Without it every ShellExecuteA call of the module is\n"
                   "only recorded (result.json \"opened\", the summary) and\n"
                   "answered as done; nothing is started. With it, \"open\"\n"
                   "of an http:// or https:// address is handed on\n"
                   "(xdg-open on Linux, the system's ShellExecuteA on\n"
                   "Windows, no shell in between); anything else is still\n"
                   "only recorded.");
}

}  // namespace host

// What the commands share (see Commands.h): the default module and the
// options more than one command takes, declared once so that they read and
// refuse alike everywhere.
#include "commands/Commands.h"

#include "module/ModuleLoader.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {

namespace {

// A file or folder named by an empty text is no file at all.
const CLI::Validator notEmpty(
    [](const std::string& value) { return value.empty() ? std::string("the value is empty") : std::string(); }, "");

// A file to write: its folder is there (the current one when it names none).
const CLI::Validator inExistingFolder(
    [](const std::string& value) {
        if (value.empty())
            return std::string("the value is empty");
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::u8path(value).parent_path();
        if (folder.empty() || std::filesystem::is_directory(folder, error))
            return std::string();
        return "no folder " + folder.u8string() + " to write " + std::filesystem::u8path(value).filename().u8string() +
               " in";
    },
    "");

}  // namespace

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

CLI::Option* AddFileToWriteOption(CLI::App& app, const std::string& name, std::optional<std::string>& path,
                                  const std::string& description)
{
    return app.add_option(name, path, description)->type_name("FILE")->check(inExistingFolder);
}

bool ReadInputFile(const std::string& path, std::string& text, std::ostream& err)
{
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::u8path(path), error)) {
        err << path << ": is a folder, not a file\n";
        return false;
    }
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream bytes;
    if (file.is_open())
        bytes << file.rdbuf();
    if (!file.is_open() || file.bad()) {
        err << path << ": cannot be read\n";
        return false;
    }
    text = bytes.str();
    return true;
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

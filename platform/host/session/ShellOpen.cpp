#include "session/ShellOpen.h"

#include "session/HostSession.h"
#include "module/ModuleLoader.h"
#include "util/Text.h"

#include <cstdint>

#if defined(_WIN32)
#  include <windows.h>
#  include <shellapi.h>
#else
#  include "ShellControl.h"
#  include <cerrno>
#  include <cstring>
#  include <spawn.h>
#  include <sys/wait.h>
extern char** environ;
#endif

namespace host {

namespace {

HINSTANCE Answer(int code)
{
    return (HINSTANCE)(uintptr_t)code;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

bool IsWebAddress(const std::string& file)
{
    const size_t schemeLength = StartsWithNoCase(file, "http://") ? 7 : StartsWithNoCase(file, "https://") ? 8 : 0;
    if (schemeLength == 0 || file.size() == schemeLength)
        return false;
    for (unsigned char c : file)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

#if defined(_WIN32)

bool LaunchWebAddress(const std::string& url, std::string* error)
{
    // The host's own import of ShellExecuteA is the system's: only the
    // module's was rewritten.
    HINSTANCE result = ::ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if ((uintptr_t)result > 32)
        return true;
    *error = "ShellExecuteA answered " + std::to_string((uintptr_t)result);
    return false;
}

#else

bool LaunchWebAddress(const std::string& url, std::string* error)
{
    // xdg-open gets the address as its one argument, no shell in between;
    // anything it prints goes to stderr, never into the trace on stdout.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, &argument[0], nullptr};
    pid_t child = 0;
    int failed = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        *error = std::string("xdg-open cannot be started: ") + std::strerror(failed);
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "xdg-open failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return false;
    }
    return true;
}

#endif

HINSTANCE WINAPI HostShellExecuteA(HWND /*window*/, LPCSTR verb, LPCSTR file, LPCSTR /*parameters*/,
                                   LPCSTR /*directory*/, INT /*show*/)
{
    HostSession* session = HostSession::Current();
    if (session == nullptr)
        return Answer(SE_ERR_NOASSOC);
    if (file == nullptr) {
        session->problems().Add("ShellExecuteA called without a file to open");
        return Answer(ERROR_FILE_NOT_FOUND);
    }
    ShellOpen open;
    if (verb != nullptr)
        open.verb = verb;
    open.file = file;
    open.step = session->problems().Step();
    int answer = ShellOpenedAnswer;
    const UrlLauncher& launcher = session->Launcher();
    const bool openVerb = !open.verb || *open.verb == "open";
    if (!launcher) {
        open.outcome = "recorded, not launched";
    } else if (!openVerb || !IsWebAddress(open.file)) {
        open.outcome = "not launched: only \"open\" of an http:// or https:// address is handed on";
    } else {
        std::string error;
        open.launched = launcher(open.file, &error);
        open.outcome = open.launched ? "launched" : "launch failed: " + error;
        if (!open.launched)
            answer = SE_ERR_NOASSOC;
    }
    session->Opens().push_back(open);
    return Answer(answer);
}

#if defined(_WIN32)

bool ShellHook::Install(LoadedModule& module, std::string* error)
{
    return module.RebindImport("shell32.dll", "ShellExecuteA", reinterpret_cast<void*>(&HostShellExecuteA), error);
}

ShellHook::~ShellHook() = default;

#else

bool ShellHook::Install(LoadedModule& /*module*/, std::string* /*error*/)
{
    shell::SetExecuteHandler(&HostShellExecuteA);
    installed = true;
    return true;
}

ShellHook::~ShellHook()
{
    if (installed)
        shell::SetExecuteHandler(nullptr);
}

#endif

}  // namespace host

/*
 * Decides whether a string is a web address and opens one with the system's handler.
 * `IsWebAddress` only inspects the text, and `LaunchWebAddress` doesn't call it, so checking first
 * is up to the caller. Launching has one version for Windows and one for other systems; both
 * return false and fill `error` on failure, so `error` must not be null.
 */
#include "session/ShellOpen.h"

#include <cstdint>

#if defined(_WIN32)
#  include <windows.h>
#  include <shellapi.h>
#else
#  include <cerrno>
#  include <cstring>
#  include <spawn.h>
#  include <sys/wait.h>
extern char** environ;
#endif

namespace host {

namespace {

// Only `text` is lowered, so `prefix` must be given in lower case.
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
    // Unsigned, so that bytes from 0x80 up aren't taken for negative values below 0x20.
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
    // ShellExecute reports success as a value above 32; lower ones are error codes.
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
    // The spawn call returns its error number, which is why `failed` and not errno goes to
    // strerror.
    int failed = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        *error = std::string("xdg-open cannot be started: ") + std::strerror(failed);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait, which is then resumed. The caller is held here until
    // xdg-open exits.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit code of 3 is reported as "status 3", an end by signal as -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "xdg-open failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return false;
    }
    return true;
}

#endif

}  // namespace host

// The shell's "open" as the emulated host gives it to a module: every
// ShellExecuteA call the module makes reaches HostShellExecuteA, which
// records it in the current session. Nothing is started unless the user
// asked for it (zarik-host --open-urls), and even then only http:// and
// https:// addresses are handed on: to xdg-open on Linux, to the system's
// ShellExecuteA on Windows, never through a shell.
//
// How the call gets here:
//   Linux:   the module links the platform's libshell32.so, whose
//            ShellExecuteA calls the handler installed here.
//   Windows: after loading, the host rewrites the module's import address
//            table slot of shell32.dll!ShellExecuteA to point here. A call
//            made from the module's DllMain (before the rewrite) is not seen.
#ifndef ZARIK_HOST_SHELL_OPEN_H
#define ZARIK_HOST_SHELL_OPEN_H

#include "WinNames.h"

#include <functional>
#include <optional>
#include <string>

namespace host {

class LoadedModule;

// What ShellExecuteA answers: above 32 is success.
constexpr int ShellOpenedAnswer = 42;

struct ShellOpen {
    std::optional<std::string> verb;  // nothing: the module passed no verb (the default one)
    std::string                file;
    int                        step = 0;
    bool                       launched = false;
    std::string                outcome;  // "recorded, not launched", "launched", ...
};

// Starts the program the system opens url with; false with the reason in
// error when it could not be started.
using UrlLauncher = std::function<bool(const std::string& url, std::string* error)>;

// True for an address the host may hand on when asked: http:// or https://
// (scheme in any case), with no spaces or control characters.
bool IsWebAddress(const std::string& file);

// The launcher --open-urls uses: xdg-open (Linux) or ShellExecuteA (Windows),
// started directly with the address as its one argument.
bool LaunchWebAddress(const std::string& url, std::string* error);

HINSTANCE WINAPI HostShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                   INT show);

// Routes a loaded module's ShellExecuteA calls to HostShellExecuteA while it
// lives. Install answers false with the reason in error when the module's
// import could not be rewritten (Windows).
class ShellHook {
public:
    ShellHook() = default;
    ~ShellHook();
    ShellHook(const ShellHook&) = delete;
    ShellHook& operator=(const ShellHook&) = delete;

    bool Install(LoadedModule& module, std::string* error);

private:
    bool installed = false;
};

}  // namespace host

#endif

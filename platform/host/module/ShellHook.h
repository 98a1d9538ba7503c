// The module's ShellExecuteA, as the emulated host gives it: every call
// reaches HostShellExecuteA, which records it in the current session
// (session/ShellOpen.h) and hands on only what the session's launcher may
// start.
//
// How the call gets here:
//   Linux:   the module links the platform's libshell32.so, whose
//            ShellExecuteA calls the handler installed here.
//   Windows: after loading, the host rewrites the module's import address
//            table slot of shell32.dll!ShellExecuteA to point here. A call
//            made from the module's DllMain (before the rewrite) is not seen.
#ifndef ZARIK_HOST_SHELL_HOOK_H
#define ZARIK_HOST_SHELL_HOOK_H

#include "WinNames.h"

#include <string>

namespace host {

class LoadedModule;

// What ShellExecuteA answers: above 32 is success.
constexpr int ShellOpenedAnswer = 42;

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

// libshell32.so: ShellExecuteA for modules on Linux. It starts nothing
// itself: each call goes to the handler the host installed.
#include "ShellControl.h"

#include <atomic>
#include <stdint.h>

namespace {

std::atomic<shell::ExecuteHandler> handler{nullptr};

}  // namespace

namespace shell {

void SetExecuteHandler(ExecuteHandler next)
{
    handler.store(next);
}

}  // namespace shell

extern "C" HINSTANCE WINAPI ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                          LPCSTR directory, INT show)
{
    shell::ExecuteHandler current = handler.load();
    if (current == nullptr)
        return (HINSTANCE)(uintptr_t)SE_ERR_NOASSOC;
    return current(window, verb, file, parameters, directory, show);
}

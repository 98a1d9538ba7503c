/*
 * Stands in for the system's ShellExecuteA: a call is judged, perhaps passed to the session's
 * launcher, and recorded with its outcome. The function gets no context argument, so it finds its
 * session through HostSession::Current.
 */
#include "module/ShellHook.h"

#include "module/ModuleLoader.h"
#include "session/HostSession.h"

#include <cstdint>

#if !defined(_WIN32)
#  include "ShellControl.h"
#endif

namespace host {

namespace {

// ShellExecuteA returns its status code in the shape of a handle, so the number itself becomes the
// pointer value.
HINSTANCE Answer(int code)
{
    return (HINSTANCE)(uintptr_t)code;
}

}  // namespace

HINSTANCE WINAPI HostShellExecuteA(HWND /*window*/, LPCSTR verb, LPCSTR file, LPCSTR /*parameters*/,
                                   LPCSTR /*directory*/, INT /*show*/)
{
    HostSession* session = HostSession::Current();
    if (session == nullptr)
        return Answer(SE_ERR_NOASSOC);
    // A call without a file is noted as a problem and gets no entry in Opens.
    if (file == nullptr) {
        session->problems().Add("ShellExecuteA called without a file to open");
        return Answer(ERROR_FILE_NOT_FOUND);
    }
    ShellOpen open;
    if (verb != nullptr)
        open.verb = verb;
    open.file = file;
    open.step = session->problems().Step();
    // Success is the answer unless a launch is tried and fails: the verb "print" is recorded as
    // not launched, yet the module gets 42.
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
    // A hook that was never installed must not clear a handler another one has set.
    if (installed)
        shell::SetExecuteHandler(nullptr);
}

#endif

}  // namespace host

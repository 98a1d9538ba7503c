// The module entry point: the system calls it when it attaches the module to
// the process and when it detaches it. The module's own resources stay open
// in between, named by the module's instance handle.
#include "shell/Lifecycle.h"
#include "shell/ModuleState.h"

namespace {

void ProcessAttach(HINSTANCE instance)
{
    moduleInstance = instance;
    GSResModule previous = rsManager.CurrentResModule();
    ownResModule = (GSResModule)(uintptr_t)moduleInstance;
    rsManager.OpenResModule(ownResModule);
    rsManager.SetResModule(previous);
}

void ProcessDetach(void)
{
    if (ownResModule != InvalidResModule)
        rsManager.CloseResModule(ownResModule);
    ownResModule = InvalidResModule;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        ProcessAttach(instance);
        break;
    case DLL_PROCESS_DETACH:
        ProcessDetach();
        break;
    default:  // thread attach and detach: nothing to do
        break;
    }
    return TRUE;
}

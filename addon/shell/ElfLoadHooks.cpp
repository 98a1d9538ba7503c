// On Linux the module is a shared object: its load and unload run the same
// entry point as on Windows, with the address the object is loaded at as the
// instance handle (the ELF header's address, as an HINSTANCE is the PE
// header's).
#include "shell/Lifecycle.h"

#include <dlfcn.h>

namespace {

HINSTANCE OwnInstance(void)
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&OwnInstance), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

__attribute__((constructor)) void OnLoad(void)
{
    DllMain(OwnInstance(), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void OnUnload(void)
{
    DllMain(OwnInstance(), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace

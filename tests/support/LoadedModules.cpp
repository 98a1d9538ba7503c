/*
 * Turns loaded modules into instance values by load address, building each path from the running
 * executable's own folder, so the working directory does not matter.
 */
#include "LoadedModules.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#endif

std::string ProgramFolder()
{
    char path[4096] = "";
#if defined(_WIN32)
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string program(path, length);
    return program.substr(0, program.find_last_of("\\/") + 1);
#else
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator, so the returned length bounds the string; a failure (-1) yields
    // an empty one.
    std::string program(path, length > 0 ? (size_t)length : 0);
    // "/opt/t/run" gives "/opt/t/"; with no slash, npos + 1 wraps to 0 and the folder is empty.
    return program.substr(0, program.find_last_of('/') + 1);
#endif
}

GSResModule LoadModuleInstance(const std::string& fileName)
{
    std::string path = ProgramFolder() + fileName;
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        throw std::runtime_error("cannot load " + path);
    return (GSResModule)(uintptr_t)module;
#else
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The dlopen handle is opaque, so the address comes from the link map. The handle is never
    // closed, which keeps the module loaded.
    struct link_map* map = nullptr;
    if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        throw std::runtime_error("cannot load " + path + ": " + dlerror());
    return (GSResModule)(uintptr_t)map->l_addr;
#endif
}

GSResModule ProgramInstance()
{
#if defined(_WIN32)
    return (GSResModule)(uintptr_t)GetModuleHandleA(nullptr);
#else
    Dl_info info;
    dladdr(reinterpret_cast<void*>(&ProgramInstance), &info);
    return (GSResModule)(uintptr_t)info.dli_fbase;
#endif
}

#include "ModuleLoader.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <unistd.h>
#endif

#include <cstdint>

namespace host {

#if defined(_WIN32)

namespace {

std::string LastErrorText()
{
    DWORD code = GetLastError();
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text != nullptr ? text : "error " + std::to_string(code);
    if (text != nullptr)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace

bool LoadedModule::Load(const std::string& path, std::string* error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        *error = path + ": cannot be loaded: " + LastErrorText();
        return false;
    }
    handle = module;
    instance = (GSResModule)(uintptr_t)module;
    return true;
}

void* LoadedModule::Export(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

bool LoadedModule::Unload(std::string* error)
{
    if (handle == nullptr)
        return true;
    BOOL freed = FreeLibrary(static_cast<HMODULE>(handle));
    handle = nullptr;
    if (!freed && error != nullptr)
        *error = "the module could not be unloaded: " + LastErrorText();
    return freed != 0;
}

std::string ExecutableFolder()
{
    char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path, length);
    size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : full.substr(0, slash + 1);
}

#else

bool LoadedModule::Load(const std::string& path, std::string* error)
{
    // A path without a slash would be searched for; a module is named by its file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        *error = path + ": cannot be loaded: " + (reason != nullptr ? reason : "unknown reason");
        return false;
    }
    handle = module;

    // The instance is the address the module is loaded at, found through any
    // of its exports; a module without the first one is refused later anyway.
    void* anyExport = dlsym(module, "GetExportedFuncAddrs");
    if (anyExport == nullptr)
        anyExport = dlsym(module, "SetImportedFuncAddrs");
    Dl_info info;
    if (anyExport != nullptr && dladdr(anyExport, &info) != 0)
        instance = (GSResModule)(uintptr_t)info.dli_fbase;
    return true;
}

void* LoadedModule::Export(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    // dlsym searches the module's dependencies too: only a symbol the module
    // itself defines is its export.
    void* address = dlsym(handle, name);
    Dl_info info;
    if (address == nullptr || dladdr(address, &info) == 0 || (GSResModule)(uintptr_t)info.dli_fbase != instance)
        return nullptr;
    return address;
}

bool LoadedModule::Unload(std::string* error)
{
    if (handle == nullptr)
        return true;
    int result = dlclose(handle);
    handle = nullptr;
    if (result != 0 && error != nullptr) {
        const char* reason = dlerror();
        *error = std::string("the module could not be unloaded: ") + (reason != nullptr ? reason : "unknown reason");
    }
    return result == 0;
}

std::string ExecutableFolder()
{
    char path[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return "./";
    std::string full(path, (size_t)length);
    return full.substr(0, full.find_last_of('/') + 1);
}

#endif

LoadedModule::~LoadedModule()
{
    Unload(nullptr);
}

}  // namespace host

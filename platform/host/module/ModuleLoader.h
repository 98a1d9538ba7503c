// Loads a module file into the process and finds its exports by name.
// Linux: dlopen (the module's constructor runs its attach); the instance is
// the load address dladdr reports. Windows: LoadLibraryA; the instance is the
// HMODULE. Unloading runs the module's detach.
#ifndef ZARIK_HOST_MODULE_LOADER_H
#define ZARIK_HOST_MODULE_LOADER_H

#include "GSRoot.h"

#include <string>

namespace host {

class LoadedModule {
public:
    LoadedModule() = default;
    ~LoadedModule();  // unloads
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Loads path; on failure answers false with the reason in error.
    bool Load(const std::string& path, std::string* error);
    // The address of export name, or null.
    void* Export(const char* name) const;
    GSResModule Instance() const { return instance; }
    bool IsLoaded() const { return handle != nullptr; }
    // Unloads the module; answers false with the reason in error on failure.
    bool Unload(std::string* error);
#if defined(_WIN32)
    // Points every slot of the module's import address table that imports
    // function (by name) from dll (any case) at replacement. True when there
    // was nothing to rewrite or every slot was; false with the reason in
    // error otherwise.
    bool RebindImport(const char* dll, const char* function, void* replacement, std::string* error);
#endif

private:
    void*       handle = nullptr;
    GSResModule instance = InvalidResModule;
};

// The folder the running executable is in, with a trailing separator.
std::string ExecutableFolder();

}  // namespace host

#endif

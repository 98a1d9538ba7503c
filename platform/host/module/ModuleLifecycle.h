// How the host meets a module, the same for every command (run, serve,
// bench): the file checked, loaded (the module's attach), its two exports
// looked up and called -- the entry record checked, the host's table handed
// over --, then DescribeAddOn, RegisterInterface and Initialize; at the end
// ReleaseAddOn and the unload (the module's detach). Each call into the
// module goes through the guard the command gives (a run's checks the
// resource module around it), and the session's phase follows the calls, so
// that the host entries know which lifecycle entry is calling them.
#ifndef ZARIK_HOST_MODULE_LIFECYCLE_H
#define ZARIK_HOST_MODULE_LIFECYCLE_H

#include "HostTable.h"
#include "module/ModuleLoader.h"
#include "module/ShellHook.h"
#include "session/HostSession.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace host {

// The module file is not one this host can use: exit status 2, nothing written.
struct BadModule : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ModuleLifecycle {
public:
    // Calls call, which calls into the module, and answers what it answers;
    // what names the call for problems ("DescribeAddOn").
    using Guard = std::function<Int32(const std::string& what, const std::function<Int32()>& call)>;

    // What the start-up entries answered and what DescribeAddOn wrote.
    struct StartUp {
        Int32       described = 0;
        Int32       registered = 0;
        Int32       initialized = 0;
        std::string name;
        std::string description;
    };

    // guard empty: every call made as it is.
    ModuleLifecycle(HostSession& session, Guard guard = {});
    ~ModuleLifecycle();  // unloads a module still loaded, unguarded
    ModuleLifecycle(const ModuleLifecycle&) = delete;
    ModuleLifecycle& operator=(const ModuleLifecycle&) = delete;

    // Checks the file at path, loads it and takes it through its two
    // exports. Throws BadModule for a file that is not a module
    // of this target, cannot be loaded, lacks an export, gives another
    // version code or leaves a lifecycle entry empty; the module is unloaded
    // again. What is odd but usable is a problem of the session.
    void Load(const std::string& path);
    // DescribeAddOn with environmentCode in the environment record, then
    // RegisterInterface and Initialize with the host's token: each called
    // whatever the earlier ones answered, so that every answer can be seen.
    StartUp Start(Int32 environmentCode);
    // ReleaseAddOn's answer.
    Int32 Release();
    // The module's detach; a failure is a problem of the session.
    void Unload();

    const LoadedModule& Module() const { return module; }

private:
    Int32 Call(const std::string& what, const std::function<Int32()>& call);
    void  Detach();
    [[noreturn]] void Refuse(const std::string& why);
    std::string DescribedText(const char* field, size_t size, const char* what);

    HostSession&        session;
    Guard               guard;
    std::string         path;
    LoadedModule        module;
    ShellHook           shellHook;
    ExportedEntryRecord exported{};
};

}  // namespace host

#endif

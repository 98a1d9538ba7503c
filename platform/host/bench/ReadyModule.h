// The module of zarik-host bench: taken to ready in a session through the
// host's one lifecycle (ModuleLifecycle.h: the file checked, loaded, its
// exports, DescribeAddOn, RegisterInterface, Initialize), its menu picked as
// the user picks it, and released.
#ifndef ZARIK_HOST_BENCH_READY_MODULE_H
#define ZARIK_HOST_BENCH_READY_MODULE_H

#include "module/ModuleLifecycle.h"
#include "session/HostSession.h"

#include <memory>
#include <string>

namespace host {

struct ReadyModule {
    std::unique_ptr<ModuleLifecycle> lifecycle;
    APIMenuCommandProc               handler = nullptr;

    // Loads the module file at path into session and takes it to ready.
    // Throws BenchBadInput when the module cannot be used.
    void LoadToReady(HostSession& session, const std::string& path);
    // ReleaseAddOn, then the module unloaded.
    void Release(HostSession& session);
    // Picks item of the add-on's menu.
    void Pick(Int32 item) const;
};

}  // namespace host

#endif

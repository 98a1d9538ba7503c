// The host's hooks into its two support libraries for one session: GSRoot's
// (the trace, its problems) and DG's (the scripted user's drivers for modal
// dialogs and alerts, what DG reports). Installed together when the scope is
// made and taken out together when it ends, whichever way the session ends,
// so that no hook of one session is ever heard by the next.
#ifndef ZARIK_HOST_SESSION_SCOPE_H
#define ZARIK_HOST_SESSION_SCOPE_H

#include "DGControl.h"
#include "GSRootControl.h"

namespace host {

class SessionScope {
public:
    SessionScope(gsroot::HostHooks gsrootHooks, dg::HostHooks dgHooks)
        : gsrootScope(std::move(gsrootHooks)), dgScope(std::move(dgHooks))
    {
    }

private:
    gsroot::HookScope gsrootScope;
    dg::HookScope     dgScope;
};

}  // namespace host

#endif

// One session's hold on the host: the session made current for the host
// entries (CurrentSession, HostSession.h), and the host's hooks into its two
// support libraries, GSRoot's (the trace, its problems) and DG's (the
// scripted user's drivers for modal dialogs and alerts, what DG reports).
// Made together when the scope is made and taken out together, in the
// reverse order, when it ends, whichever way the session ends, so that no
// hook of one session is ever heard by the next and no entry works on a
// session that is gone.
#ifndef ZARIK_HOST_SESSION_SCOPE_H
#define ZARIK_HOST_SESSION_SCOPE_H

#include "DGControl.h"
#include "GSRootControl.h"
#include "session/HostSession.h"

namespace host {

class SessionScope {
public:
    SessionScope(HostSession& session, gsroot::HostHooks gsrootHooks, dg::HostHooks dgHooks)
        : current(session), gsrootScope(std::move(gsrootHooks)), dgScope(std::move(dgHooks))
    {
    }

private:
    CurrentSession    current;
    gsroot::HookScope gsrootScope;
    dg::HookScope     dgScope;
};

}  // namespace host

#endif

// One session's hold on the host: the session made current for the host
// entries (CurrentSession, HostSession.h), and the host's hooks into its two
// support libraries, GSRoot's (the trace, its problems) and DG's (the
// scripted user's drivers for modal dialogs and alerts, what DG reports).
// Made together when the scope is made and taken out together, in the
// reverse order, when it ends, whichever way the session ends, so that no
// hook of one session is ever heard by the next and no entry works on a
// session that is gone. The tags of the handles the session made are read
// by its plan (HandleTags.h); those still alive when the scope ends (leaks)
// are made text then, while the plan is there to name their elements.
#ifndef ZARIK_HOST_SESSION_SCOPE_H
#define ZARIK_HOST_SESSION_SCOPE_H

#include "DGControl.h"
#include "GSRootControl.h"
#include "session/HandleTags.h"
#include "session/HostSession.h"

namespace host {

class SessionScope {
public:
    SessionScope(HostSession& session, gsroot::HostHooks gsrootHooks, dg::HostHooks dgHooks)
        : current(session), gsrootScope(WithTagText(session, std::move(gsrootHooks))), dgScope(std::move(dgHooks))
    {
    }

    // The hooks with the session's reading of the tags its handles carry.
    static gsroot::HostHooks WithTagText(const HostSession& session, gsroot::HostHooks hooks)
    {
        hooks.tagText = [&session](gsroot::HandleTag tag) { return HandleTagText(session.plan(), tag); };
        return hooks;
    }

private:
    CurrentSession    current;
    gsroot::HookScope gsrootScope;
    dg::HookScope     dgScope;
};

}  // namespace host

#endif

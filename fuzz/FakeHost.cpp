/*
 * Ends the process through Fatal when GSRoot or DG reports a problem through its hook, or when
 * GSRoot's live handle count differs from the one the caller expects.
 */
#include "FakeHost.h"

#include "DGControl.h"
#include "GSRootControl.h"
#include "shell/Lifecycle.h"

namespace fuzz {

void InstallSinks()
{
    // For the rest of the process: a fuzz program is one session.
    gsroot::HostHooks gsrootHooks;
    gsrootHooks.problem = [](const std::string& problem) { Fatal("GSRoot: " + problem); };
    static gsroot::HookScope gsrootScope(std::move(gsrootHooks));
    dg::ResetForTests();
    dg::HostHooks dgHooks;
    dgHooks.problem = [](const std::string& problem) { Fatal("DG: " + problem); };
    dgHooks.notice = [](const std::string&) {};
    // Static because the scope's destructor puts the former hooks back: a plain local would undo
    // the installation on return.
    static dg::HookScope dgScope(std::move(dgHooks));
}

void HandTable(API_HostEntry (&table)[API_HostTableSize])
{
    SetImportedFuncAddrs(table);
}

size_t LiveHandles()
{
    return gsroot::LiveHandleCount();
}

void ExpectLiveHandles(size_t expected, const char* when)
{
    const size_t live = gsroot::LiveHandleCount();
    if (live == expected)
        return;
    // A mismatch either way lists every live handle, not just the surplus: 3 live against 2
    // expected names all three.
    std::string list;
    for (const gsroot::HandleInfo& handle : gsroot::LiveHandles())
        list += " [" + std::to_string(handle.serial) + " \"" + handle.tag + "\", " + std::to_string(handle.size) +
                " bytes]";
    Fatal(std::string(when) + ": " + std::to_string(live) + " live handles, expected " + std::to_string(expected) +
          ":" + list);
}

}  // namespace fuzz

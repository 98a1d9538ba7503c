// The host's side of one session with a module: the plan, the named changes,
// the registered menus, the injected faults, every call the module made to a
// host entry, and the problems seen. The host entries (HostEntries.cpp) work
// on the session that is current.
#ifndef ZARIK_HOST_SESSION_H
#define ZARIK_HOST_SESSION_H

#include "Faults.h"
#include "HostTable.h"
#include "Plan.h"
#include "Problems.h"
#include "ShellOpen.h"
#include "UndoHistory.h"

#include <map>
#include <string>
#include <vector>

namespace host {

struct RegisteredMenu {
    Int16                    menuId = 0;
    Int16                    promptId = 0;
    Int32                    placement = 0;
    Int32                    flags = 0;
    std::string              title;
    std::vector<std::string> items;      // item n is items[n - 1]; "-" is a separator
    APIMenuCommandProc       handler = nullptr;
};

struct CallRecord {
    int         entry;
    GSErr       result;
    std::string elementId;  // the element the call was about, when it names one
    bool        faulted;    // answered by an injected fault
    int         step;
};

// Where the session is in the module's life; some entries may be called only
// from one lifecycle entry.
enum class Phase { Loading, DescribeAddOn, RegisterInterface, Initialize, Running, ReleaseAddOn, Unloading };

class HostSession {
public:
    // The token the host hands to Initialize and expects back.
    static constexpr Int32 HostToken = 0x5A48054B;

    HostSession(Plan plan, Faults faults);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The session the host entries work on: the one created last and still alive.
    static HostSession* Current();

    // The 391-entry table: every implemented entry not nulled by a fault.
    const API_HostEntry* Table() const { return table; }

    Plan&        plan() { return plan_; }
    UndoHistory& undo() { return undo_; }
    Problems&    problems() { return problems_; }
    Faults&      faults() { return faults_; }

    void        SetModuleInstance(GSResModule instance) { moduleInstance = instance; }
    GSResModule ModuleInstance() const { return moduleInstance; }
    void        SetPhase(Phase phase) { phase_ = phase; }
    Phase       CurrentPhase() const { return phase_; }

    std::vector<RegisteredMenu>&       Menus() { return menus; }
    const std::vector<RegisteredMenu>& Menus() const { return menus; }
    RegisteredMenu*                    FindMenu(Int32 menuId);

    // Calls of host entries: all of them, counted per entry.
    const std::vector<CallRecord>& Calls() const { return calls; }
    std::map<int, int>             CallCounts() const { return CountCalls(0); }
    // Counts of the calls since the last call of this.
    std::map<int, int>             TakeCallWindow();

    // The module's ShellExecuteA calls, and what the host did with each.
    std::vector<ShellOpen>&       Opens() { return opens; }
    const std::vector<ShellOpen>& Opens() const { return opens; }
    // The calls since the last call of this.
    std::vector<ShellOpen>        TakeOpenWindow();
    // What starts a web address the module opens; empty (the default): nothing
    // is ever started.
    void               SetLauncher(UrlLauncher next) { launcher = std::move(next); }
    const UrlLauncher& Launcher() const { return launcher; }

    // ---- used by the host entries ---------------------------------------
    // Counts the call; answers APIERR_NOTINIT (and notes a problem) when the
    // token is not the host's.
    GSErr BeginCall(int entry, const Int32* token);
    // Logs the call's result and answers it.
    GSErr EndCall(int entry, GSErr result, const std::string& elementId, bool faulted = false);
    // The element of typeID and index: 0 with *found set, or the error a
    // look-up answers (APIERR_BADINDEX: no such index; APIERR_BADID: another type).
    GSErr LookUp(Int32 typeID, Int32 index, Element** found);

private:
    std::map<int, int> CountCalls(size_t from) const;

    Plan                        plan_;
    UndoHistory                 undo_;
    Problems                    problems_;
    Faults                      faults_;
    GSResModule                 moduleInstance = InvalidResModule;
    Phase                       phase_ = Phase::Loading;
    std::vector<RegisteredMenu> menus;
    std::vector<CallRecord>     calls;
    size_t                      callWindowStart = 0;
    std::vector<ShellOpen>      opens;
    size_t                      openWindowStart = 0;
    UrlLauncher                 launcher;
    API_HostEntry               table[API_HostTableSize] = {};
    HostSession*                previous = nullptr;
};

// The implemented entries, as (entry number, address) pairs.
struct HostEntryImpl {
    int           number;
    API_HostEntry address;
};
const std::vector<HostEntryImpl>& ImplementedEntries();
bool IsImplementedEntry(int number);

}  // namespace host

#endif

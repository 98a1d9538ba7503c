// The host's side of one session with a module: the plan, the named changes,
// the registered menus, the injected faults, every call the module made to a
// host entry, and the problems seen. The host entries (entries/) work
// on the session that is current; the session is handed the entries it
// holds in its table (entries/EntryTable.h has the host's own).
#ifndef ZARIK_HOST_SESSION_H
#define ZARIK_HOST_SESSION_H

#include "HostTable.h"
#include "session/Faults.h"
#include "session/Plan.h"
#include "session/Problems.h"
#include "session/ShellOpen.h"
#include "session/UndoHistory.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

namespace calls {
class CallTape;
}

struct RegisteredMenu {
    Int16                    menuId = 0;
    Int16                    promptId = 0;
    Int32                    placement = 0;
    Int32                    flags = 0;
    std::string              title;
    std::vector<std::string> items;      // item n is items[n - 1]; "-" is a separator
    APIMenuCommandProc       handler = nullptr;
};

// One call of a host entry. Kept small: a run over a whole floor logs
// millions of them.
struct CallRecord {
    Int16 entry;
    bool  faulted;       // answered by an injected fault
    GSErr result;
    Int32 elementIndex;  // the element the call was about (its plan index), 0 when it names none
    Int32 step;
};

// An interactive input the module asks for through ACAPI_Interface (entry 72):
// a point, or the other end of a line drawn from lineStart.
struct InputRequest {
    enum class Kind { Point, Line };
    Kind        kind = Kind::Point;
    std::string prompt;
    API_Coord3D lineStart{};  // Line only: where the line starts, as the module gave it
    int         step = 0;     // the step running when the module asked
};

// The scripted user's answer to an input: the point entered (for a line, its
// other end), or a cancel.
struct InputAnswer {
    bool        cancelled = true;
    API_Coord3D point{};
};

// Answers the module's inputs; set by the runner, which takes the scenario's
// next steps until one of them answers.
using InputProvider = std::function<InputAnswer(const InputRequest&)>;

// A palette registered with the host (entry 53) and not unregistered yet
// (entry 54): the host calls its control callback with dialogId.
struct PaletteRegistration {
    Int32                         dialogId = 0;
    APIPaletteControlCallBackProc callback = nullptr;
    Int32                         flags = 0;
};

// An align line as the user drew it: the point entered and the line's other end.
struct DrawnLine {
    API_Coord3D from{};
    API_Coord3D to{};
    int         step = 0;
    bool        refused = false;  // the module answered it with an alert, not a move
};

// An entry a session's table holds: its number and its address, as called
// and in its recorded form (calls/RecordedEntry.h).
struct SessionEntry {
    int           number;
    API_HostEntry address;
    API_HostEntry recorded;
};

// Where the session is in the module's life; some entries may be called only
// from one lifecycle entry.
enum class Phase { Loading, DescribeAddOn, RegisterInterface, Initialize, Running, ReleaseAddOn, Unloading };

class HostSession {
public:
    // The token the host hands to Initialize and expects back.
    static constexpr Int32 HostToken = 0x5A48054B;

    // entries: the entries the table holds, every one but those faults null.
    HostSession(Plan plan, Faults faults, std::vector<SessionEntry> entries);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The session the host entries work on: the one a CurrentSession (below)
    // made current; null when none is.
    static HostSession* Current();

    // The 391-entry table: every entry the session was given not nulled by a fault.
    const API_HostEntry* Table() const { return table; }

    // Records every call into tape from now on (`run --calls`): the table
    // holds the recorded form of each entry. Before the module is loaded.
    void             RecordCalls(calls::CallTape* tape);
    calls::CallTape* Tape() const { return tape; }

    Plan&              plan() { return plan_; }
    const Plan&        plan() const { return plan_; }
    UndoHistory&       undo() { return undo_; }
    const UndoHistory& undo() const { return undo_; }
    Problems&          problems() { return problems_; }
    const Problems&    problems() const { return problems_; }
    Faults&            faults() { return faults_; }

    void        SetModuleInstance(GSResModule instance) { moduleInstance = instance; }
    GSResModule ModuleInstance() const { return moduleInstance; }
    void        SetPhase(Phase phase) { phase_ = phase; }
    Phase       CurrentPhase() const { return phase_; }

    std::vector<RegisteredMenu>&       Menus() { return menus; }
    const std::vector<RegisteredMenu>& Menus() const { return menus; }
    RegisteredMenu*                    FindMenu(Int32 menuId);

    // Calls of host entries, every one counted per entry; kept, those that
    // opened or closed a named change and those that answered an error or
    // were faulted (result.json's callLog).
    const std::deque<CallRecord>& Calls() const { return calls; }
    // The calls so far, handed over; the log starts again empty.
    std::deque<CallRecord>        TakeCalls();
    std::map<int, int>             CallCounts() const;
    // The calls so far of each entry, by entry number.
    const std::vector<int>&        CallsPerEntry() const { return callsPerEntry; }
    // The last call of the selection entry (ACAPI_Selection_Get), kept
    // whatever it answered: what a command took as its selection. Null
    // before the first.
    const CallRecord*              LastSelectionCall() const { return lastSelection ? &*lastSelection : nullptr; }

    // The module's ShellExecuteA calls, and what the host did with each.
    std::vector<ShellOpen>&       Opens() { return opens; }
    const std::vector<ShellOpen>& Opens() const { return opens; }
    // What starts a web address the module opens; empty (the default): nothing
    // is ever started.
    void               SetLauncher(UrlLauncher next) { launcher = std::move(next); }
    const UrlLauncher& Launcher() const { return launcher; }

    // The module's interactive inputs: who answers them, and every one asked.
    void                             SetInputProvider(InputProvider provider) { inputProvider = std::move(provider); }
    // Asks the scripted user; with no provider the input is cancelled.
    InputAnswer                      AskUser(const InputRequest& request);
    const std::vector<InputRequest>& Inputs() const { return inputs; }
    // Align lines drawn: a point input followed by a line input from it.
    std::vector<DrawnLine>&          Lines() { return lines; }
    // The point the last point input answered; none before the first, or when
    // the last one was cancelled or faulted. A line input must start there.
    std::optional<API_Coord3D>&      LastPointEntered() { return lastPoint; }

    // Palettes registered now, in registration order.
    std::vector<PaletteRegistration>&       Palettes() { return palettes; }
    const std::vector<PaletteRegistration>& Palettes() const { return palettes; }

    // ---- used by the host entries ---------------------------------------
    // Counts the call; answers APIERR_NOTINIT (and notes a problem) when the
    // token is not the host's.
    GSErr BeginCall(int entry, const Int32* token);
    // Logs the call's result and answers it; elementIndex names the element
    // the call was about (0: none).
    GSErr EndCall(int entry, GSErr result, Int32 elementIndex, bool faulted = false);
    // The element of typeID and index: 0 with *found set, or the error a
    // look-up answers (APIERR_BADINDEX: no such index; APIERR_BADID: another type).
    GSErr LookUp(Int32 typeID, Int32 index, Element** found);

private:
    // Calls per entry, kept as the calls are logged: the log itself is never
    // walked to count them.
    std::vector<int> callsPerEntry = std::vector<int>(API_HostTableSize, 0);

    Plan                        plan_;
    UndoHistory                 undo_;
    Problems                    problems_;
    Faults                      faults_;
    GSResModule                 moduleInstance = InvalidResModule;
    Phase                       phase_ = Phase::Loading;
    std::vector<RegisteredMenu> menus;
    std::deque<CallRecord>      calls;  // grows without being copied
    std::optional<CallRecord>   lastSelection;
    std::vector<ShellOpen>      opens;
    UrlLauncher                 launcher;
    InputProvider               inputProvider;
    std::vector<InputRequest>   inputs;
    std::vector<DrawnLine>      lines;
    std::optional<API_Coord3D>  lastPoint;
    std::vector<PaletteRegistration> palettes;
    API_HostEntry               table[API_HostTableSize] = {};
    std::vector<SessionEntry>  entries;  // what the table holds, nulled entries aside
    calls::CallTape*            tape = nullptr;
};

// Makes session the one the host entries work on (HostSession::Current())
// for as long as it lives; the session current before it is current again
// after it. Such scopes end in the reverse order they were made. One that
// ends while a later one lives, or a session that ends while it is current,
// would leave the entries a session that is gone: a mistake of the host,
// reported on standard error, and the host ends there (abort).
class CurrentSession {
public:
    explicit CurrentSession(HostSession& session);
    ~CurrentSession();
    CurrentSession(const CurrentSession&) = delete;
    CurrentSession& operator=(const CurrentSession&) = delete;

private:
    HostSession* session;
    HostSession* previous;
};

}  // namespace host

#endif

/*
 * Keeps the state the host entries work on: it fills the table of entries, checks tokens, logs
 * results and passes input requests to the provider. BeginCall checks a call's token, while
 * EndCall counts the call and logs the ones worth keeping. One global pointer names the current
 * session; CurrentSession scopes set and restore it, and ending a scope or session out of order
 * aborts the process.
 */
#include "session/HostSession.h"

#include "GSRootControl.h"
#include "session/ErrorCodes.h"
#include "util/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace host {

namespace {

// One pointer for the whole process, not one per thread.
HostSession* current = nullptr;

[[noreturn]] void Misused(const char* what)
{
    std::fprintf(stderr, "zarik-host: %s: the host entries would work on a session that is gone\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

HostSession::HostSession(Plan plan, Faults faults, std::vector<SessionEntry> implemented)
    : plan_(std::move(plan)), faults_(std::move(faults)), entries(std::move(implemented))
{
    // An entry outside the table is none the module can reach.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const SessionEntry& entry) {
                                     // Erased rather than skipped, because both this constructor
                                     // and RecordCalls index the table by these numbers.
                                     return entry.number < 0 || entry.number >= API_HostTableSize;
                                 }),
                  entries.end());
    // Nulled entries, and numbers no entry was given for, keep the null the table starts with.
    for (const SessionEntry& entry : entries)
        if (!faults_.IsNulled(entry.number))
            table[entry.number] = entry.address;
    // The host's own blocks are made with gsroot::NewHandle, which never
    // fails this way, so the calls counted here are the module's.
    if (faults_.FailsAllocations()) {
        // For call 3, two allocations succeed and the next one fails. Call 0 asks for the largest
        // count an int holds, which stands for every call.
        const int call = faults_.AllocationCall();
        if (call > 0)
            gsroot::FailAllocationsAfter(call - 1, 1);
        else
            gsroot::FailAllocations(std::numeric_limits<int>::max());
    }
}

HostSession::~HostSession()
{
    if (current == this)
        Misused("a session ended while it was current");
    // The failure setting lives in GSRoot, not in the session, so it would otherwise carry over to
    // the next one.
    if (faults_.FailsAllocations())
        gsroot::FailAllocations(0);
}

HostSession* HostSession::Current()
{
    return current;
}

CurrentSession::CurrentSession(HostSession& made) : session(&made), previous(current)
{
    current = session;
}

CurrentSession::~CurrentSession()
{
    // With scope A made before scope B, ending A first finds B's session current and stops here,
    // unless both name the same session.
    if (current != session)
        Misused("a current session's scope ended before a later one's");
    current = previous;
}

// A null tape puts the plain addresses back; nulled entries stay null either way.
void HostSession::RecordCalls(calls::CallTape* next)
{
    tape = next;
    for (const SessionEntry& entry : entries)
        if (!faults_.IsNulled(entry.number))
            table[entry.number] = tape != nullptr ? entry.recorded : entry.address;
}

// The pointer goes into the menu vector, so it must not be kept while menus are added or removed.
RegisteredMenu* HostSession::FindMenu(Int32 menuId)
{
    for (RegisteredMenu& menu : menus)
        if (menu.menuId == menuId)
            return &menu;
    return nullptr;
}

// Only the log is emptied; the counts per entry and the last selection call stay.
std::deque<CallRecord> HostSession::TakeCalls()
{
    std::deque<CallRecord> taken;
    taken.swap(calls);
    return taken;
}

std::map<int, int> HostSession::CallCounts() const
{
    std::map<int, int> counts;
    for (size_t entry = 0; entry < callsPerEntry.size(); ++entry)
        if (callsPerEntry[entry] != 0)
            counts[(int)entry] = callsPerEntry[entry];
    return counts;
}

// The request is noted before it is answered, so cancelled ones are listed too. Its step is the
// session's own, whatever the caller filled in.
InputAnswer HostSession::AskUser(const InputRequest& request)
{
    inputs.push_back(request);
    inputs.back().step = problems_.Step();
    if (!inputProvider)
        return InputAnswer{};
    InputProvider provider = inputProvider;  // a copy: the provider may replace itself
    return provider(inputs.back());
}

// A null token skips the check. Nothing is counted here, as that is left to EndCall.
GSErr HostSession::BeginCall(int entry, const Int32* token)
{
    if (token != nullptr && *token != HostToken) {
        problems_.Add("entry " + std::to_string(entry) + " called with token " + Hex32((UInt32)*token) +
                      ", not the host's token");
        return APIERR_NOTINIT;
    }
    return NoError;
}

// Returns the result unchanged. A selection call that succeeds without a fault is counted and kept
// as the last one, but does not enter the log.
GSErr HostSession::EndCall(int entry, GSErr result, Int32 elementIndex, bool faulted)
{
    // Kept: the calls a reader of the result looks for. Every call is counted,
    // and with --calls recorded whole on the tape.
    if (entry == API_OpenUndoableEntry || entry == API_CloseUndoableEntry || result != NoError || faulted)
        calls.push_back({(Int16)entry, faulted, result, elementIndex, problems_.Step()});
    if (entry == API_SelectionGetEntry)
        lastSelection = CallRecord{(Int16)entry, faulted, result, elementIndex, problems_.Step()};
    if (entry >= 0 && entry < (int)callsPerEntry.size())
        ++callsPerEntry[(size_t)entry];
    return result;
}

GSErr HostSession::LookUp(Int32 typeID, Int32 index, Element** found)
{
    *found = nullptr;
    // The index is tried before the type, and on either error the caller is left with null instead
    // of an old pointer.
    Element* element = plan_.FindByIndex(index);
    if (element == nullptr)
        return APIERR_BADINDEX;
    if (element->typeID != typeID)
        return APIERR_BADID;
    *found = element;
    return NoError;
}

}  // namespace host

/*
 * Holds the state of one module session: its constructor fills the entry table and makes the
 * session the current one, and its destructor brings back the one before. A host entry is meant to
 * check its token with BeginCall and pass its result through EndCall, which adds it to the call
 * log. The window methods hand out what a log gained since they were last asked.
 */
#include "HostSession.h"

#include "ErrorCodes.h"
#include "Text.h"

namespace host {

namespace {

HostSession* current = nullptr;

}  // namespace

HostSession::HostSession(Plan plan, Faults faults) : plan_(std::move(plan)), faults_(std::move(faults))
{
    for (const HostEntryImpl& entry : ImplementedEntries())
        if (!faults_.IsNulled(entry.number))
            table[entry.number] = entry.address;
    previous = current;
    current = this;
}

HostSession::~HostSession()
{
    // Only the session that is current hands the place back, so nested sessions must end in the
    // reverse order of their creation.
    if (current == this)
        current = previous;
}

HostSession* HostSession::Current()
{
    return current;
}

RegisteredMenu* HostSession::FindMenu(Int32 menuId)
{
    for (RegisteredMenu& menu : menus)
        if (menu.menuId == menuId)
            return &menu;
    return nullptr;
}

std::map<int, int> HostSession::CountCalls(size_t from) const
{
    std::map<int, int> counts;
    for (size_t i = from; i < calls.size(); ++i)
        ++counts[calls[i].entry];
    return counts;
}

std::map<int, int> HostSession::TakeCallWindow()
{
    std::map<int, int> counts = CountCalls(callWindowStart);
    // With five calls logged and the mark at 3, calls 3 and 4 are counted and the mark becomes 5;
    // asking again at once gives an empty map.
    callWindowStart = calls.size();
    return counts;
}

std::vector<ShellOpen> HostSession::TakeOpenWindow()
{
    std::vector<ShellOpen> window(opens.begin() + (long)openWindowStart, opens.end());
    openWindowStart = opens.size();
    return window;
}

InputAnswer HostSession::AskUser(const InputRequest& request)
{
    inputs.push_back(request);
    inputs.back().step = problems_.Step();
    if (!inputProvider)
        return InputAnswer{};
    InputProvider provider = inputProvider;  // a copy: the provider may replace itself
    return provider(inputs.back());
}

GSErr HostSession::BeginCall(int entry, const Int32* token)
{
    if (token != nullptr && *token != HostToken) {
        problems_.Add("entry " + std::to_string(entry) + " called with token " + Hex32((UInt32)*token) +
                      ", not the host's token");
        return APIERR_NOTINIT;
    }
    return NoError;
}

GSErr HostSession::EndCall(int entry, GSErr result, const std::string& elementId, bool faulted)
{
    // BeginCall logs nothing, so an entry that returns without EndCall is absent from the counts.
    calls.push_back({entry, result, elementId, faulted, problems_.Step()});
    return result;
}

GSErr HostSession::LookUp(Int32 typeID, Int32 index, Element** found)
{
    *found = nullptr;
    Element* element = plan_.FindByIndex(index);
    if (element == nullptr)
        return APIERR_BADINDEX;
    if (element->typeID != typeID)
        return APIERR_BADID;
    *found = element;
    return NoError;
}

}  // namespace host

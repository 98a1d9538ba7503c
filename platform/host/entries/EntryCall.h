// What every host entry shares: one call of an entry (EntryCall), counted and
// logged once whichever way it ends, and the order each entry keeps: the
// token checked first (BEGIN_ENTRY), then the arguments, then the injected
// fault, then the work -- a faulted call answers its code and does nothing
// else. The entries themselves are in the files beside this one, one area a
// file, and are installed by EntryTable.cpp.
#ifndef ZARIK_HOST_ENTRY_CALL_H
#define ZARIK_HOST_ENTRY_CALL_H

#include "GSRootControl.h"
#include "session/HostSession.h"

#include <string>

namespace host {
namespace entries {

// One call of an entry, logged once whichever way it ends.
class EntryCall {
public:
    EntryCall(int entry, const Int32* token) : host(HostSession::Current()), entry(entry)
    {
        tokenError = host != nullptr ? host->BeginCall(entry, token) : APIERR_GENERAL;
    }

    HostSession& Host() { return *host; }
    bool         HasSession() const { return host != nullptr; }
    GSErr        TokenError() const { return tokenError; }
    void         About(const Element* element) { about = element; }

    // The code an injected fault makes this call answer, or 0.
    GSErr Fault()
    {
        static const std::string none;
        GSErr code = host->faults().AnswerFor(entry, about != nullptr ? about->id : none);
        faulted = code != NoError;
        return code;
    }

    // Finds the element of typeID and index that the call is about: 0 with
    // *element set, else what the call must answer -- an injected fault
    // first, then the look-up's own error.
    GSErr FindElement(Int32 typeID, Int32 index, Element** element)
    {
        GSErr found = host->LookUp(typeID, index, element);
        About(*element);
        if (GSErr fault = Fault())
            return fault;
        return found;
    }

    void Problem(const std::string& text) { host->problems().Add(text); }
    GSErr BadParameter(const std::string& what)
    {
        Problem("entry " + std::to_string(entry) + ": " + what);
        return Answer(APIERR_BADPARS);
    }
    GSErr Answer(GSErr result)
    {
        return host != nullptr ? host->EndCall(entry, result, about != nullptr ? about->index : 0, faulted) : result;
    }

    // " (step 3)", " (start-up)" or " (shut-down)": when, for handle tags.
    std::string When() const
    {
        const int step = host->problems().Step();
        return step > 0 ? " (step " + std::to_string(step) + ")" : step == 0 ? " (start-up)" : " (shut-down)";
    }
    // "... (step 3)", for handle tags.
    std::string TagSuffix(const std::string& what) const { return what + When(); }

private:
    HostSession* host;
    int          entry;
    GSErr          tokenError = NoError;
    const Element* about = nullptr;  // the element the call is about, once known
    bool           faulted = false;
};

#define BEGIN_ENTRY(call, entry, token)                      \
    EntryCall call(entry, token);                            \
    if (!call.HasSession())                                  \
        return APIERR_GENERAL;                               \
    if (call.TokenError() != NoError)                        \
        return call.Answer(call.TokenError())

// The host's blocks come from gsroot::NewHandle, never from AllocateHandle:
// an injected allocation fault is the module's alone.
inline GSHandle NewTaggedHandle(const void* bytes, size_t size, const std::string& tag)
{
    return gsroot::NewHandle(bytes, size, tag);
}

// "'DRAG'" for a four-character code, its bytes made visible.
std::string CodeText(Int32 code);
// "(1, 2.5, 0)": every digit a double holds, so two points that differ never read alike.
std::string FullPointText(const API_Coord3D& point);

}  // namespace entries
}  // namespace host

#endif

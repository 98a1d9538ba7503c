// What every host entry shares: one call of an entry (EntryCall), counted and
// logged once whichever way it ends, and the order each entry keeps: the
// token checked first, then the arguments, then the injected fault, then the
// work -- a faulted call answers its code and does nothing else.
//
// An entry's work is a function that answers an EntryAnswer, which only
// EntryCall::Answer makes: a plain `return APIERR_BADID;` does not compile,
// so no way out of an entry skips the call's log. The function the module
// calls is the entry's boundary (EntryBoundary below), of the entry's
// declared type: it checks the session and the token, runs the work, and
// catches whatever the work throws, as GSRoot and DG do at their C
// boundaries -- an exception never unwinds into the module; it is a problem
// of the session and the call answers APIERR_GENERAL.
//
// The entries themselves are in the files beside this one, one area a file,
// each file ending with its rows (EntryRow): what the host knows of each
// entry, in one place; EntryTable.cpp gathers them.
#ifndef ZARIK_HOST_ENTRY_CALL_H
#define ZARIK_HOST_ENTRY_CALL_H

#include "GSRootControl.h"
#include "HostTable.h"
#include "calls/EntryForms.h"
#include "calls/RecordedEntry.h"
#include "session/HandleTags.h"
#include "session/HostSession.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace host {
namespace entries {

class EntryCall;

// What an entry's work answers: made by EntryCall::Answer alone, after the
// call is logged.
class EntryAnswer {
public:
    GSErr Code() const { return code; }

private:
    friend class EntryCall;
    explicit EntryAnswer(GSErr code) : code(code) {}

    GSErr code;
};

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

    // The work wrote the record (or value) at place, an Out argument: the
    // call log shows what it holds when the call returns. One the work does
    // not say it filled is logged as not filled.
    void Filled(const void* place)
    {
        if (calls::CallTape* tape = host->Tape())
            tape->Filled(place);
    }

    void Problem(const std::string& text) { host->problems().Add(text); }
    EntryAnswer BadParameter(const std::string& what)
    {
        Problem("entry " + std::to_string(entry) + ": " + what);
        return Answer(APIERR_BADPARS);
    }
    // Logs the call with its result: the one way out of an entry's work.
    EntryAnswer Answer(GSErr result)
    {
        if (answered)
            throw std::logic_error("entry " + std::to_string(entry) + " answered twice");
        answered = true;
        return EntryAnswer(host->EndCall(entry, result, about != nullptr ? about->index : 0, faulted));
    }
    // The host itself failed inside the call (what it threw): a problem of
    // the session, and APIERR_GENERAL, logged unless the call was answered
    // already. Never throws.
    GSErr Failed(const char* what) noexcept
    {
        try {
            Problem("entry " + std::to_string(entry) + ": the host failed: " + what);
        } catch (...) {
        }
        try {
            if (!answered) {
                answered = true;
                host->EndCall(entry, APIERR_GENERAL, about != nullptr ? about->index : 0, faulted);
            }
        } catch (...) {
        }
        return APIERR_GENERAL;
    }

    // The step the call is made in (0 start-up, -1 shut-down), for handle tags.
    int Step() const { return host->problems().Step(); }

private:
    HostSession*   host;
    int            entry;
    GSErr          tokenError = NoError;
    const Element* about = nullptr;  // the element the call is about, once known
    bool           faulted = false;
    bool           answered = false;
};

// Every entry but API_RegisterMenuEntry takes the host's token first
// (HostTable.h).
constexpr bool TakesToken(int number)
{
    return number != API_RegisterMenuEntry;
}

template <typename First, typename... Rest>
const Int32* FirstArgument(const First& first, const Rest&...)
{
    static_assert(std::is_same<First, Int32>::value, "an entry's token is its first argument, an Int32");
    return &first;
}

// The function the module calls for entry Number, of the entry's declared
// type: the session and the token checked, then work(call, arguments...),
// whatever it throws caught here.
template <int Number, typename Work, Work work>
struct EntryBoundary;

template <int Number, typename... Args, EntryAnswer (*work)(EntryCall&, Args...)>
struct EntryBoundary<Number, EntryAnswer (*)(EntryCall&, Args...), work> {
    static GSErr ACAPI_CALL Call(Args... args) noexcept
    {
        const Int32* token = nullptr;
        if constexpr (TakesToken(Number))
            token = FirstArgument(args...);
        try {
            EntryCall call(Number, token);
            if (!call.HasSession())
                return APIERR_GENERAL;  // no session to log the call in
            if (call.TokenError() != NoError)
                return call.Answer(call.TokenError()).Code();
            try {
                return work(call, args...).Code();
            } catch (const std::exception& error) {
                return call.Failed(error.what());
            } catch (...) {
                return call.Failed("an exception that is not a std::exception");
            }
        } catch (...) {
            return APIERR_GENERAL;  // the call could not even be counted
        }
    }
};

// Whether each call of an entry names the one element it is about, so that
// a fault can be limited to elements.
enum class Names { NoElement, OneElement };

// What the host knows of an entry it implements, in one row: the entry (its
// number, name and declared type are HostTable.h's), the function the
// module calls, as it is and recorded (run --calls), whether its calls name
// one element, what the host does for it, as the docs list it, and how the
// call log reads its arguments.
struct EntryRow {
    int             number;
    const char*     name;
    API_HostEntry   address;
    API_HostEntry   recorded;
    Names           names;
    const char*     does;
    calls::EntryForm form;
};

// The row of entry Number, whose work is work and whose arguments the call
// log reads by args: a work of another type than the entry's declared one,
// or another number of arguments, does not compile.
template <int Number, auto work, size_t N>
EntryRow Implement(Names names, const char* does, const calls::ArgForm (&args)[N])
{
    static_assert((int)N == calls::ParameterCount<api::EntryProc<Number>>::value,
                  "a form for each argument of the entry's declared type");
    using Boundary = EntryBoundary<Number, decltype(work), work>;
    const api::EntryProc<Number> direct = &Boundary::Call;
    const api::EntryProc<Number> recorded =
        &calls::RecordedEntry<Number, api::EntryProc<Number>, &Boundary::Call>::Call;
    return EntryRow{Number, api::EntryName(Number), reinterpret_cast<API_HostEntry>(direct),
                    reinterpret_cast<API_HostEntry>(recorded), names, does, calls::EntryForm{Number, args, (int)N}};
}

// The host's blocks come from gsroot::NewHandle, never from AllocateHandle:
// an injected allocation fault is the module's alone. Their tags are codes
// (session/HandleTags.h), made text only when a leak is shown.
inline GSHandle NewTaggedHandle(const void* bytes, size_t size, gsroot::HandleTag tag)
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

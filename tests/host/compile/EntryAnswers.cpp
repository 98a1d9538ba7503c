// Compiled, never run, by tests/interface/RunEntryTypes.cmake: CASE 0 writes an entry's
// work as the host's entries are written and must compile; every other case
// leaves the call's log out of the way back, or pairs the entry with a work
// or argument forms its declaration refuses, and must not.
#include "entries/EntryCall.h"

namespace {

using host::entries::EntryAnswer;
using host::entries::EntryCall;

#if CASE == 0
// Every way out through the call.
EntryAnswer ElementGet(EntryCall& call, Int32, API_Element* record)
{
    if (record == nullptr)
        return call.BadParameter("no element record");
    return call.Answer(NoError);
}
#elif CASE == 1
// The code answered without the call: not logged, not counted.
EntryAnswer ElementGet(EntryCall&, Int32, API_Element*)
{
    return APIERR_BADID;
}
#elif CASE == 2
// An answer made by hand.
EntryAnswer ElementGet(EntryCall&, Int32, API_Element*)
{
    return EntryAnswer(APIERR_BADID);
}
#elif CASE == 3
// The host's function of old, of the entry's C type.
GSErr ACAPI_CALL ElementGet(Int32, API_Element*)
{
    return APIERR_BADID;
}
#elif CASE == 4
// A work of another entry's type.
EntryAnswer ElementGet(EntryCall& call, Int32, Int32, Int32, API_ElementMemo*)
{
    return call.Answer(NoError);
}
#elif CASE == 5
// The arguments' forms one short.
EntryAnswer ElementGet(EntryCall& call, Int32, API_Element*)
{
    return call.Answer(NoError);
}
#  define ONE_FORM_SHORT
#endif

}  // namespace

int main()
{
#if defined(ONE_FORM_SHORT)
    static const host::calls::ArgForm args[] = {host::calls::Token()};
#else
    static const host::calls::ArgForm args[] = {host::calls::Token(), host::calls::Value("element")};
#endif
    const host::entries::EntryRow row =
        host::entries::Implement<API_ElementGetEntry, ElementGet>(host::entries::Names::OneElement, "a case", args);
    return row.address != nullptr ? 0 : 1;
}

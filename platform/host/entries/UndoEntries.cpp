// Entries 55 and 56: the named change that groups what a command does.
#include "entries/Entries.h"
#include "entries/EntryCall.h"

#include "util/Text.h"

namespace host {
namespace entries {

// ---- entries 55 and 56 ----------------------------------------------------

GSErr ACAPI_CALL HostOpenUndoable(Int32 token, const char* title)
{
    BEGIN_ENTRY(call, API_OpenUndoableEntry, &token);
    if (title == nullptr)
        return call.BadParameter("no title for the named change");
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    UndoHistory& undo = call.Host().undo();
    if (undo.IsOpen()) {
        call.Problem("named change " + QuotedExcerpt(title) + " opened while " + QuotedExcerpt(undo.Open()->title) +
                     " is open");
        return call.Answer(APIERR_NESTING);
    }
    undo.OpenChange(title);
    return call.Answer(NoError);
}

GSErr ACAPI_CALL HostCloseUndoable(Int32 token)
{
    BEGIN_ENTRY(call, API_CloseUndoableEntry, &token);
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    if (!call.Host().undo().CloseChange()) {
        call.Problem("named change closed while none is open");
        return call.Answer(APIERR_GENERAL);
    }
    return call.Answer(NoError);
}

}  // namespace entries
}  // namespace host

// Entries 55 and 56: the named change that groups what a command does.
#include "entries/Entries.h"

#include "util/Text.h"

namespace host {
namespace entries {

// ---- entries 55 and 56 ----------------------------------------------------

EntryAnswer HostOpenUndoable(EntryCall& call, Int32 /*token*/, const char* title)
{
    // Opens a change under the given title. Changes do not nest: each must be closed by entry 56
    // before the next is opened.
    if (title == nullptr)
        return call.BadParameter("no title for the named change");
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    UndoHistory& undo = call.Host().undo();
    // This test also guards undo.Open()->title in the message, which needs an open change. On a
    // refusal the change already open stays open under its own title.
    if (undo.IsOpen()) {
        call.Problem("named change " + QuotedExcerpt(title) + " opened while " + QuotedExcerpt(undo.Open()->title) +
                     " is open");
        return call.Answer(APIERR_NESTING);
    }
    undo.OpenChange(title);
    return call.Answer(NoError);
}

EntryAnswer HostCloseUndoable(EntryCall& call, Int32 /*token*/)
{
    // A fault is answered before CloseChange is called, so the change stays open and a later open
    // meets APIERR_NESTING.
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    // CloseChange tells by its result whether there was a change to close, so no separate IsOpen
    // test is needed.
    if (!call.Host().undo().CloseChange()) {
        call.Problem("named change closed while none is open");
        return call.Answer(APIERR_GENERAL);
    }
    return call.Answer(NoError);
}

// ---- the rows -------------------------------------------------------------

namespace {

using namespace calls;

// How the call log reads each entry's arguments.
const ArgForm openUndoableArgs[] = {Token(), Text("title")};
const ArgForm closeUndoableArgs[] = {Token()};

}  // namespace

EntryRows UndoEntries()
{
    // Static, because the rows are copied out by Gather after the return.
    static const EntryRow rows[] = {
        Implement<API_OpenUndoableEntry, HostOpenUndoable>(
            Names::NoElement, "opens a named change", openUndoableArgs),
        Implement<API_CloseUndoableEntry, HostCloseUndoable>(
            Names::NoElement, "closes the named change open", closeUndoableArgs),
    };
    return RowsOf(rows);
}

}  // namespace entries
}  // namespace host

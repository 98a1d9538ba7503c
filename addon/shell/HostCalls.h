// One small calling function for each host entry the module uses. Each hands
// its arguments to the entry in the module's copy of the host table, with the
// host's token first (entry 10 takes none), and answers the entry's result
// unchanged; an entry the host left empty answers APIERR_NOTSUPPORTED
// without being called.
#ifndef ZARIK_HOST_CALLS_H
#define ZARIK_HOST_CALLS_H

#include "HostTable.h"

// Entry 10: registers the menu of string list menuStrResID.
GSErr ACAPI_Register_Menu(Int16 menuStrResID, Int16 promptStrResID, Int32 menuPlacement, Int32 menuFlags);
// Entry 31: the handler the host calls for picks from menu menuStrResID.
GSErr ACAPI_Install_MenuHandler(Int32 menuStrResID, APIMenuCommandProc handler);
// Entries 55 and 56: the named change that groups what a command does.
GSErr ACAPI_OpenUndoableSession(const char* title);
GSErr ACAPI_CloseUndoableSession(void);
// Entry 73: selector 'NTOE' and kin.
GSErr ACAPI_NeigSelector(Int32 code, void* input, void* output);
// Entry 143: fills element from its header's type and index.
GSErr ACAPI_Element_Get(API_Element* element);
// Entry 144: the element's memo; memo is cleared to zero bytes first.
GSErr ACAPI_Element_GetMemo(Int32 typeID, Int32 index, API_ElementMemo* memo);
// Entry 152: writes element and memo back to the host.
GSErr ACAPI_Element_Change(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                           Int32 reserved, Int32 withDel);
// Entry 190: the selection, its info record and its entries handle.
GSErr ACAPI_Selection_Get(API_SelectionInfo* selectionInfo, GSHandle* entries, Int32 onlyEditable);

#endif

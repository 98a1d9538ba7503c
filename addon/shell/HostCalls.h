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
// Entry 53: registers the palette dialogId with the host, which calls
// callback with dialogId for it from then on.
GSErr ACAPI_RegisterPalette(Int32 dialogId, APIPaletteControlCallBackProc callback, Int32 flags);
// Entry 54: ends the registration of the palette dialogId.
GSErr ACAPI_UnregisterPalette(Int32 dialogId);
// Entries 55 and 56: the named change that groups what a command does.
GSErr ACAPI_OpenUndoableSession(const char* title);
GSErr ACAPI_CloseUndoableSession(void);
// Entry 70: selector 'CABO': the bounding box of element.
GSErr ACAPI_BoundsSelector(Int32 code, API_Element* element, API_Box3D* box);
// Entry 71: selector 'ISSG': a one-byte flag, 0 for false and any other
// byte for true; the second argument is null.
GSErr ACAPI_FlagSelector(Int32 code, UInt8* flag, void* reserved);
// Entry 72: the interactive input of a point ('IPOI') or a line ('ILIN')
// into the input record par1; par2 is null.
GSErr ACAPI_Interface(Int32 code, void* par1, void* par2);
// Entry 73: selector 'NTOE' and kin.
GSErr ACAPI_NeigSelector(Int32 code, void* input, void* output);
// Entry 143: fills element from its header's type and index.
GSErr ACAPI_Element_Get(API_Element* element);
// Entry 144: the element's memo; memo is cleared to zero bytes first.
GSErr ACAPI_Element_GetMemo(Int32 typeID, Int32 index, API_ElementMemo* memo);
// Entry 152: writes element and memo back to the host.
GSErr ACAPI_Element_Change(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                           Int32 reserved, Int32 withDel);
// Entry 156: edits the count elements listed in the handle list.
GSErr ACAPI_Element_Edit(GSHandle list, Int32 count, const API_EditPars* editPars);
// Entry 190: the selection, its info record and its entries handle.
GSErr ACAPI_Selection_Get(API_SelectionInfo* selectionInfo, GSHandle* entries, Int32 onlyEditable);

#endif

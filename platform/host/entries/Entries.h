// The host's entries, one function each, with the entry's declared type
// (HostTable.h); EntryTable.cpp installs them.
#ifndef ZARIK_HOST_ENTRIES_H
#define ZARIK_HOST_ENTRIES_H

#include "HostTable.h"

namespace host {
namespace entries {

// The one entry here that takes no token.
GSErr ACAPI_CALL HostRegisterMenu(const API_MenuRegistration* registration);
GSErr ACAPI_CALL HostInstallMenuHandler(Int32 token, Int32 menuStrResID, APIMenuCommandProc handler);
GSErr ACAPI_CALL HostRegisterPalette(Int32 token, const API_PaletteRegistration* registration);
GSErr ACAPI_CALL HostUnregisterPalette(Int32 token, Int32 dialogId);
GSErr ACAPI_CALL HostOpenUndoable(Int32 token, const char* title);
GSErr ACAPI_CALL HostCloseUndoable(Int32 token);
GSErr ACAPI_CALL HostBoundsSelector(Int32 token, Int32 code, void* par1, void* par2);
GSErr ACAPI_CALL HostFlagSelector(Int32 token, Int32 code, void* par1, void* par2);
GSErr ACAPI_CALL HostInterface(Int32 token, Int32 code, void* par1, void* par2);
GSErr ACAPI_CALL HostNeigSelector(Int32 token, Int32 code, void* input, void* output);
// The record's header names the element by typeID and index; on success the whole record is
// overwritten.
GSErr ACAPI_CALL HostElementGet(Int32 token, API_Element* record);
// The arguments name the element; the memo is filled with new handles, and only on success.
GSErr ACAPI_CALL HostElementGetMemo(Int32 token, Int32 typeID, Int32 index, API_ElementMemo* memo);
// The mask is ignored, reserved must be 0 and withDel 1. Of the memo only textContent is read, and
// a null memo or textContent keeps the text.
GSErr ACAPI_CALL HostElementChange(Int32 token, API_Element* record, const API_Element* /*mask*/,
                               const API_ElementMemo* memo, Int32 reserved, Int32 withDel);
// The list must hold at least count API_Neig entries. Elements that are not editable are skipped
// while the rest move.
GSErr ACAPI_CALL HostElementEdit(Int32 token, GSHandle list, Int32 count, const API_EditPars* editPars);
GSErr ACAPI_CALL HostSelectionGet(Int32 token, API_SelectionInfo* info, GSHandle* entries, Int32 onlyEditable);

}  // namespace entries
}  // namespace host

#endif

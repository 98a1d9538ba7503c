/*
 * Forwards calls to the host through the module's copy of its function table. Most wrappers go
 * through CallWithToken, which selects the entry at compile time and puts hostToken in front; menu
 * registration uses api::Call directly because its entry takes no token. Table and token are
 * shared module state read at each call, so both must be set before a wrapper can reach the host.
 */
#include "shell/HostCalls.h"

#include "shell/ModuleState.h"

namespace {

// Calls entry Number of the module's copy of the host table with the host's
// token first; the entry's declared type checks the arguments.
template <int Number, typename... Args>
GSErr CallWithToken(Args... args)
{
    // Arguments are taken by value, so a record the host is to fill must be passed by its address.
    return api::Call<Number>(HostFunctionTable, hostToken, args...);
}

}  // namespace

GSErr ACAPI_Register_Menu(Int16 menuStrResID, Int16 promptStrResID, Int32 menuPlacement, Int32 menuFlags)
{
    API_MenuRegistration menu;
    // Zeroes whatever the assignments below leave unset, so the host reads no stray stack bytes.
    bnManager.ClearMemory(&menu, sizeof menu, 0);
    menu.menuStrResID   = menuStrResID;
    menu.promptStrResID = promptStrResID;
    menu.menuPlacement  = menuPlacement;
    menu.menuFlags      = menuFlags;
    return api::Call<API_RegisterMenuEntry>(HostFunctionTable, &menu);
}

GSErr ACAPI_Install_MenuHandler(Int32 menuStrResID, APIMenuCommandProc handler)
{
    return CallWithToken<API_InstallMenuHandlerEntry>(menuStrResID, handler);
}

GSErr ACAPI_RegisterPalette(Int32 dialogId, APIPaletteControlCallBackProc callback, Int32 flags)
{
    API_PaletteRegistration registration;
    bnManager.ClearMemory(&registration, sizeof registration, 0);
    registration.dialogId        = dialogId;
    registration.controlCallback = callback;
    registration.flags           = flags;
    // The record is a local, so its address is valid only until this call returns.
    return CallWithToken<API_RegisterPaletteEntry>(&registration);
}

GSErr ACAPI_UnregisterPalette(Int32 dialogId)
{
    return CallWithToken<API_UnregisterPaletteEntry>(dialogId);
}

GSErr ACAPI_OpenUndoableSession(const char* title)
{
    return CallWithToken<API_OpenUndoableEntry>(title);
}

GSErr ACAPI_CloseUndoableSession(void)
{
    // Each path that leaves a command after the open must come through here, as the early returns
    // of AlignElements do.
    return CallWithToken<API_CloseUndoableEntry>();
}

GSErr ACAPI_BoundsSelector(Int32 code, API_Element* element, API_Box3D* box)
{
    return CallWithToken<API_BoundsSelectorEntry>(code, element, box);
}

GSErr ACAPI_FlagSelector(Int32 code, UInt8* flag, void* reserved)
{
    return CallWithToken<API_FlagSelectorEntry>(code, flag, reserved);
}

GSErr ACAPI_Interface(Int32 code, void* par1, void* par2)
{
    return CallWithToken<API_InterfaceEntry>(code, par1, par2);
}

GSErr ACAPI_NeigSelector(Int32 code, void* input, void* output)
{
    return CallWithToken<API_NeigSelectorEntry>(code, input, output);
}

GSErr ACAPI_Element_Get(API_Element* element)
{
    return CallWithToken<API_ElementGetEntry>(element);
}

// Clearing frees nothing, so handles still held in memo from an earlier call must be released
// first or they are lost. A null memo is passed on as it is.
GSErr ACAPI_Element_GetMemo(Int32 typeID, Int32 index, API_ElementMemo* memo)
{
    // The memo comes back owning handles only the host put there, also when
    // the host has no such entry.
    if (memo != nullptr)
        bnManager.ClearMemory(memo, sizeof *memo, 0);
    return CallWithToken<API_ElementGetMemoEntry>(typeID, index, memo);
}

GSErr ACAPI_Element_Change(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                           Int32 reserved, Int32 withDel)
{
    return CallWithToken<API_ElementChangeEntry>(element, mask, memo, reserved, withDel);
}

GSErr ACAPI_Element_Edit(GSHandle list, Int32 count, const API_EditPars* editPars)
{
    return CallWithToken<API_ElementEditEntry>(list, count, editPars);
}

GSErr ACAPI_Selection_Get(API_SelectionInfo* selectionInfo, GSHandle* entries, Int32 onlyEditable)
{
    // The caller frees both selectionInfo's marquee handle and entries, as AlignElements does even
    // when this call fails.
    return CallWithToken<API_SelectionGetEntry>(selectionInfo, entries, onlyEditable);
}

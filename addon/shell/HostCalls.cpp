#include "shell/HostCalls.h"

#include "shell/ModuleState.h"

namespace {

template <typename Proc>
Proc HostEntry(API_HostEntryNumber entry)
{
    return reinterpret_cast<Proc>(HostFunctionTable[entry]);
}

// Calls an entry that takes the token first.
template <typename Proc, typename... Args>
GSErr CallWithToken(API_HostEntryNumber entry, Args... args)
{
    Proc proc = HostEntry<Proc>(entry);
    return proc != nullptr ? proc(hostToken, args...) : APIERR_NOTSUPPORTED;
}

}  // namespace

GSErr ACAPI_Register_Menu(Int16 menuStrResID, Int16 promptStrResID, Int32 menuPlacement, Int32 menuFlags)
{
    API_MenuRegistration menu;
    bnManager.ClearMemory(&menu, sizeof menu, 0);
    menu.menuStrResID   = menuStrResID;
    menu.promptStrResID = promptStrResID;
    menu.menuPlacement  = menuPlacement;
    menu.menuFlags      = menuFlags;
    API_RegisterMenuProc proc = HostEntry<API_RegisterMenuProc>(API_RegisterMenuEntry);
    return proc != nullptr ? proc(&menu) : APIERR_NOTSUPPORTED;
}

GSErr ACAPI_Install_MenuHandler(Int32 menuStrResID, APIMenuCommandProc handler)
{
    return CallWithToken<API_InstallMenuHandlerProc>(API_InstallMenuHandlerEntry, menuStrResID, handler);
}

GSErr ACAPI_RegisterPalette(Int32 dialogId, APIPaletteControlCallBackProc callback, Int32 flags)
{
    API_PaletteRegistration registration;
    bnManager.ClearMemory(&registration, sizeof registration, 0);
    registration.dialogId        = dialogId;
    registration.controlCallback = callback;
    registration.flags           = flags;
    return CallWithToken<API_RegisterPaletteProc>(API_RegisterPaletteEntry, &registration);
}

GSErr ACAPI_UnregisterPalette(Int32 dialogId)
{
    return CallWithToken<API_UnregisterPaletteProc>(API_UnregisterPaletteEntry, dialogId);
}

GSErr ACAPI_OpenUndoableSession(const char* title)
{
    return CallWithToken<API_OpenUndoableProc>(API_OpenUndoableEntry, title);
}

GSErr ACAPI_CloseUndoableSession(void)
{
    return CallWithToken<API_CloseUndoableProc>(API_CloseUndoableEntry);
}

GSErr ACAPI_BoundsSelector(Int32 code, API_Element* element, API_Box3D* box)
{
    return CallWithToken<API_SelectorProc>(API_BoundsSelectorEntry, code, (void*)element, (void*)box);
}

GSErr ACAPI_FlagSelector(Int32 code, UInt8* flag, void* reserved)
{
    return CallWithToken<API_SelectorProc>(API_FlagSelectorEntry, code, (void*)flag, reserved);
}

GSErr ACAPI_Interface(Int32 code, void* par1, void* par2)
{
    return CallWithToken<API_SelectorProc>(API_InterfaceEntry, code, par1, par2);
}

GSErr ACAPI_NeigSelector(Int32 code, void* input, void* output)
{
    return CallWithToken<API_SelectorProc>(API_NeigSelectorEntry, code, input, output);
}

GSErr ACAPI_Element_Get(API_Element* element)
{
    return CallWithToken<API_ElementGetProc>(API_ElementGetEntry, element);
}

GSErr ACAPI_Element_GetMemo(Int32 typeID, Int32 index, API_ElementMemo* memo)
{
    // The memo comes back owning handles only the host put there, also when
    // the host has no such entry.
    if (memo != nullptr)
        bnManager.ClearMemory(memo, sizeof *memo, 0);
    return CallWithToken<API_ElementGetMemoProc>(API_ElementGetMemoEntry, typeID, index, memo);
}

GSErr ACAPI_Element_Change(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                           Int32 reserved, Int32 withDel)
{
    return CallWithToken<API_ElementChangeProc>(API_ElementChangeEntry, element, mask, memo, reserved, withDel);
}

GSErr ACAPI_Element_Edit(GSHandle list, Int32 count, const API_EditPars* editPars)
{
    return CallWithToken<API_ElementEditProc>(API_ElementEditEntry, list, count, editPars);
}

GSErr ACAPI_Selection_Get(API_SelectionInfo* selectionInfo, GSHandle* entries, Int32 onlyEditable)
{
    return CallWithToken<API_SelectionGetProc>(API_SelectionGetEntry, selectionInfo, entries, onlyEditable);
}

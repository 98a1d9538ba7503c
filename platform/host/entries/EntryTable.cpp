// The host's table of entries: every entry it implements, installed through
// the entry's declared type. Adding an entry: its function in the file of its
// area (or a new one), its declaration in Entries.h, and one line here,
// which installs it as it is and in its recorded form (`run --calls`).
#include "entries/EntryTable.h"
#include "calls/RecordedEntry.h"
#include "entries/Entries.h"

namespace host {

const std::vector<HostEntryImpl>& ImplementedEntries()
{
    static const std::vector<HostEntryImpl> entries = [] {
        // Each installed through its entry's declared type (HostTable.h):
        // a function of another type does not compile.
        API_HostEntry table[API_HostTableSize] = {};
        API_HostEntry recorded[API_HostTableSize] = {};
#define INSTALL_ENTRY(id, function)                                                                         \
    api::Install<id>(table, entries::function);                                                           \
    api::Install<id>(recorded, &calls::RecordedEntry<id, api::EntryProc<id>, entries::function>::Call)
        INSTALL_ENTRY(API_RegisterMenuEntry, HostRegisterMenu);
        INSTALL_ENTRY(API_InstallMenuHandlerEntry, HostInstallMenuHandler);
        INSTALL_ENTRY(API_RegisterPaletteEntry, HostRegisterPalette);
        INSTALL_ENTRY(API_UnregisterPaletteEntry, HostUnregisterPalette);
        INSTALL_ENTRY(API_OpenUndoableEntry, HostOpenUndoable);
        INSTALL_ENTRY(API_CloseUndoableEntry, HostCloseUndoable);
        INSTALL_ENTRY(API_BoundsSelectorEntry, HostBoundsSelector);
        INSTALL_ENTRY(API_FlagSelectorEntry, HostFlagSelector);
        INSTALL_ENTRY(API_InterfaceEntry, HostInterface);
        INSTALL_ENTRY(API_NeigSelectorEntry, HostNeigSelector);
        INSTALL_ENTRY(API_ElementGetEntry, HostElementGet);
        INSTALL_ENTRY(API_ElementGetMemoEntry, HostElementGetMemo);
        INSTALL_ENTRY(API_ElementChangeEntry, HostElementChange);
        INSTALL_ENTRY(API_ElementEditEntry, HostElementEdit);
        INSTALL_ENTRY(API_SelectionGetEntry, HostSelectionGet);
#undef INSTALL_ENTRY
        std::vector<HostEntryImpl> implemented;
        for (int number = 0; number < API_HostTableSize; ++number)
            if (table[number] != nullptr)
                implemented.push_back({number, table[number], recorded[number]});
        return implemented;
    }();
    return entries;
}

bool IsImplementedEntry(int number)
{
    for (const HostEntryImpl& entry : ImplementedEntries())
        if (entry.number == number)
            return true;
    return false;
}

}  // namespace host

// The host's table of entries: every entry it implements, installed through
// the entry's declared type. Adding an entry: its function in the file of its
// area (or a new one), its declaration in Entries.h, and one line here.
#include "HostSession.h"
#include "entries/Entries.h"

namespace host {

const std::vector<HostEntryImpl>& ImplementedEntries()
{
    static const std::vector<HostEntryImpl> entries = [] {
        // Each installed through its entry's declared type (HostTable.h):
        // a function of another type does not compile.
        API_HostEntry table[API_HostTableSize] = {};
        api::Install<API_RegisterMenuEntry>(table, entries::HostRegisterMenu);
        api::Install<API_InstallMenuHandlerEntry>(table, entries::HostInstallMenuHandler);
        api::Install<API_RegisterPaletteEntry>(table, entries::HostRegisterPalette);
        api::Install<API_UnregisterPaletteEntry>(table, entries::HostUnregisterPalette);
        api::Install<API_OpenUndoableEntry>(table, entries::HostOpenUndoable);
        api::Install<API_CloseUndoableEntry>(table, entries::HostCloseUndoable);
        api::Install<API_BoundsSelectorEntry>(table, entries::HostBoundsSelector);
        api::Install<API_FlagSelectorEntry>(table, entries::HostFlagSelector);
        api::Install<API_InterfaceEntry>(table, entries::HostInterface);
        api::Install<API_NeigSelectorEntry>(table, entries::HostNeigSelector);
        api::Install<API_ElementGetEntry>(table, entries::HostElementGet);
        api::Install<API_ElementGetMemoEntry>(table, entries::HostElementGetMemo);
        api::Install<API_ElementChangeEntry>(table, entries::HostElementChange);
        api::Install<API_ElementEditEntry>(table, entries::HostElementEdit);
        api::Install<API_SelectionGetEntry>(table, entries::HostSelectionGet);
        std::vector<HostEntryImpl> implemented;
        for (int number = 0; number < API_HostTableSize; ++number)
            if (table[number] != nullptr)
                implemented.push_back({number, table[number]});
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

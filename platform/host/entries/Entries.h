// The host's entries by area, each area a file of this folder that ends with
// its rows (EntryRow, EntryCall.h); EntryTable.cpp gathers them.
#ifndef ZARIK_HOST_ENTRIES_H
#define ZARIK_HOST_ENTRIES_H

#include "entries/EntryCall.h"

#include <cstddef>

namespace host {
namespace entries {

// The rows of one area.
struct EntryRows {
    const EntryRow* rows;
    size_t          count;
};

template <size_t N>
EntryRows RowsOf(const EntryRow (&rows)[N])
{
    return {rows, N};
}

EntryRows MenuEntries();       // MenuEntries.cpp
EntryRows PaletteEntries();    // PaletteEntries.cpp
EntryRows UndoEntries();       // UndoEntries.cpp
EntryRows InputEntries();      // InputEntries.cpp
EntryRows ElementEntries();    // ElementEntries.cpp
EntryRows DragEntries();       // DragEntry.cpp
EntryRows SelectionEntries();  // SelectionEntry.cpp

}  // namespace entries
}  // namespace host

#endif

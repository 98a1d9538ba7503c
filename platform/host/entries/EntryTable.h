// The entries this host implements: every area's rows (EntryRow, EntryCall.h)
// in entry order, each entry of the interface (HostTable.h) once. What a
// session's table holds, what a fault may name, how the call log reads a
// call, what zarik-host lists and the docs show of the entries all come from
// here.
#ifndef ZARIK_HOST_ENTRY_TABLE_H
#define ZARIK_HOST_ENTRY_TABLE_H

#include "entries/EntryCall.h"
#include "session/HostSession.h"

#include <string>
#include <vector>

namespace host {

// Every row, in entry order.
const std::vector<entries::EntryRow>& HostEntries();
// The row of entry number; null for an entry the host does not implement.
const entries::EntryRow* FindHostEntry(int number);
// How the call log reads each entry's arguments, as a tape is handed them.
const calls::EntryForms& HostEntryForms();
// The entries as a session's table holds them.
const std::vector<SessionEntry>& ImplementedEntries();
bool IsImplementedEntry(int number);
// The entries whose calls name one element, as a message lists them:
// "70, 143, 144, 152 and 156".
std::string EntriesNamingOneElement();

}  // namespace host

#endif

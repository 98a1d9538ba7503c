// The entries this host implements, as a session's table holds them
// (session/HostSession.h): each installed through its entry's declared type.
#ifndef ZARIK_HOST_ENTRY_TABLE_H
#define ZARIK_HOST_ENTRY_TABLE_H

#include "session/HostSession.h"

#include <vector>

namespace host {

const std::vector<HostEntryImpl>& ImplementedEntries();
bool IsImplementedEntry(int number);

}  // namespace host

#endif

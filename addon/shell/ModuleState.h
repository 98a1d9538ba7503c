// Module-wide state: one of each for as long as the module is loaded, never
// saved anywhere.
#ifndef ZARIK_MODULE_STATE_H
#define ZARIK_MODULE_STATE_H

#include "GSRoot.h"
#include "HostTable.h"
#include "WinNames.h"

extern API_HostEntry HostFunctionTable[API_HostTableSize];  // the module's copy of the host's table
extern bool          hostTableReceived;                     // set by SetImportedFuncAddrs, never cleared
extern Int32         hostToken;                             // passed first to every host call but entry 10
extern HINSTANCE     moduleInstance;                        // set at attach
extern GSResModule   ownResModule;                          // the module's own resources; -1 when closed
extern Int16         alignPaletteId;                        // dialog id of the last Align palette created

#endif

/*
 * Holds the module's shared state, which starts with no host table and resources closed.
 */
#include "shell/ModuleState.h"

API_HostEntry HostFunctionTable[API_HostTableSize] = {};
bool          hostTableReceived = false;
Int32         hostToken = 0;
HINSTANCE     moduleInstance = nullptr;
GSResModule   ownResModule = InvalidResModule;
Int16         alignPaletteId = 0;

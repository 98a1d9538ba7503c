// How host and module meet: the two exports, the four lifecycle entries, the
// module's attach and detach, and the switch to the module's own resources.
#ifndef ZARIK_LIFECYCLE_H
#define ZARIK_LIFECYCLE_H

#include "HostTable.h"
#include "WinNames.h"

#if defined(_WIN32)
#define ZARIK_EXPORT  // exported by name through ZarikAccessories.def
#else
#define ZARIK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
ZARIK_EXPORT void ACAPI_CALL  GetExportedFuncAddrs(ExportedEntryRecord* record);
ZARIK_EXPORT Int32 ACAPI_CALL SetImportedFuncAddrs(const API_HostEntry* hostTable);
}

Int32 ACAPI_CALL DescribeAddOn(API_EnvirParams* envir);  // entry 1
GSErr ACAPI_CALL RegisterInterface(void);                // entry 2
GSErr ACAPI_CALL Initialize(Int32 token);                // entry 3
GSErr ACAPI_CALL ReleaseAddOn(void);                     // entry 4

// Makes the module's own resources current; answers the module current
// before, for RestoreResModule. Every dialog creation and string fetch from
// the module's resources sits between the two, with no early return.
GSResModule UseOwnResModule(void);
void        RestoreResModule(GSResModule previous);

// The module entry point; on Linux the load and unload hooks call it. C
// linkage, so that the Windows start-up code finds it by its plain name.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

#endif

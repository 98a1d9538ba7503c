// GSRoot, the host's support library, as an add-on sees it: four exported
// objects, each a table of operations.
//
//   rsManager    resource modules and string lists
//   db02Manager  the debug-print trace channel
//   bnManager    memory fill
//   bmManager    memory handles
//
// A memory handle is the address of a block's pointer: (*handle) is the data.
#ifndef ZARIK_GSROOT_H
#define ZARIK_GSROOT_H

#include "HostTypes.h"

#if defined(_WIN32)
#  if defined(GSROOT_BUILDING)
#    define GSROOT_API __declspec(dllexport)
#  else
#    define GSROOT_API __declspec(dllimport)
#  endif
#else
#  define GSROOT_API __attribute__((visibility("default")))
#endif

typedef char** GSHandle;
typedef Int32  GSSize;

// A resource module is named by the instance handle (load address) of the
// module whose resources it holds, as a 32-bit value. -1 names none.
typedef Int32 GSResModule;
constexpr GSResModule InvalidResModule = -1;

// Resource types are four-character codes, as the resource files name them.
typedef Int32 GSResType;

// GetIndexedString's look-up mode: search the current resource module.
constexpr Int32 GSRes_CurrentModule = -2;

struct GSResManager {
    // The resource module current now.
    GSResModule (ACAPI_CALL* CurrentResModule)(void);
    // Opens the resources of the module loaded at instance; answers false when
    // that module has none.
    bool (ACAPI_CALL* OpenResModule)(GSResModule instance);
    void (ACAPI_CALL* CloseResModule)(GSResModule module);
    // Makes module current; answers the module current before.
    GSResModule (ACAPI_CALL* SetResModule)(GSResModule module);
    // Copies string number index (from 1) of string list listId ('STRS')
    // with its terminating NUL into buffer. lookUp is GSRes_CurrentModule,
    // flags 0. Answers false, with buffer[0] = 0, when there is no such string.
    bool (ACAPI_CALL* GetIndexedString)(char* buffer, Int32 listId, Int32 index, Int32 lookUp, Int32 flags);
};

struct GSDebugManager {
    // printf-style; a line ends only where the format has "\n".
    void (ACAPI_CALL* DebugPrint)(const char* format, ...);
};

struct GSMemoryManager {
    // Sets count bytes at address to zero; fill is 0.
    void (ACAPI_CALL* ClearMemory)(void* address, GSSize count, Int32 fill);
};

struct GSHandleManager {
    // A handle to a new zero-filled block of size bytes; flags and reserved are 0.
    GSHandle (ACAPI_CALL* AllocateHandle)(GSSize size, Int32 flags, Int32 reserved);
    // Releases the block of the handle held in *handle; a null handle is
    // allowed. The variable keeps its value.
    void (ACAPI_CALL* FreeHandle)(GSHandle* handle);
    // The byte size of the handle's block; 0 for a null handle.
    GSSize (ACAPI_CALL* HandleSize)(GSHandle handle);
};

extern "C" {
GSROOT_API extern const GSResManager    rsManager;
GSROOT_API extern const GSDebugManager  db02Manager;
GSROOT_API extern const GSMemoryManager bnManager;
GSROOT_API extern const GSHandleManager bmManager;
}

#endif

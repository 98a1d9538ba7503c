// The few Windows names the module uses: its entry point and instance handle.
// On Windows they are the system's own; on Linux the module's load and unload
// hooks call the same entry point with the same reasons.
#ifndef ZARIK_WIN_NAMES_H
#define ZARIK_WIN_NAMES_H

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include <stdint.h>
typedef void*    HINSTANCE;
typedef int      BOOL;
typedef uint32_t DWORD;
typedef void*    LPVOID;
#  define WINAPI
#  define TRUE  1
#  define FALSE 0
#  define DLL_PROCESS_DETACH 0
#  define DLL_PROCESS_ATTACH 1
#  define DLL_THREAD_ATTACH  2
#  define DLL_THREAD_DETACH  3
#endif

#endif

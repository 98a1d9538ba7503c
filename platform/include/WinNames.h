// The few Windows names the module uses: its entry point and instance handle,
// and the shell's "open" (ShellExecuteA). On Windows they are the system's
// own; on Linux the module's load and unload hooks call the same entry point
// with the same reasons, and ShellExecuteA comes from the platform's
// libshell32.so (target Shell), which hands each call to the host.
#ifndef ZARIK_WIN_NAMES_H
#define ZARIK_WIN_NAMES_H

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#  include <shellapi.h>
#else
#  include <stdint.h>
typedef void*       HINSTANCE;
typedef void*       HWND;
typedef int         BOOL;
typedef int         INT;
typedef uint32_t    DWORD;
typedef void*       LPVOID;
typedef const char* LPCSTR;
#  define WINAPI
#  define TRUE  1
#  define FALSE 0
#  define DLL_PROCESS_DETACH 0
#  define DLL_PROCESS_ATTACH 1
#  define DLL_THREAD_ATTACH  2
#  define DLL_THREAD_DETACH  3
#  define SW_SHOWNORMAL 1
// ShellExecuteA answers a value above 32 on success, else one of these.
#  define ERROR_FILE_NOT_FOUND 2
#  define SE_ERR_ACCESSDENIED  5
#  define SE_ERR_NOASSOC       31

#  if defined(SHELL_BUILDING)
#    define ZARIK_SHELL_API __attribute__((visibility("default")))
#  else
#    define ZARIK_SHELL_API
#  endif

#  ifdef __cplusplus
extern "C" {
#  endif
ZARIK_SHELL_API HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                        LPCSTR directory, INT show);
#  ifdef __cplusplus
}
#  endif
#endif

#endif

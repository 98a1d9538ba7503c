// The control side of the Linux shell stand-in (libshell32.so): the host
// installs the function that every ShellExecuteA call of a module goes to.
// Modules never include this header; on Windows the host rebinds the
// module's import of shell32.dll!ShellExecuteA instead.
#ifndef ZARIK_SHELL_CONTROL_H
#define ZARIK_SHELL_CONTROL_H

#include "WinNames.h"

namespace shell {

typedef HINSTANCE (WINAPI* ExecuteHandler)(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                           LPCSTR directory, INT show);

// null: calls answer SE_ERR_NOASSOC and do nothing.
ZARIK_SHELL_API void SetExecuteHandler(ExecuteHandler handler);

}  // namespace shell

#endif

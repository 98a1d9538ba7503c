// zarik-host: the emulated host's program (see Cli.cpp).
#include "commands/Cli.h"

#include <iostream>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#  include <fcntl.h>
#  include <io.h>
#endif

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // The trace is bytes: no "\n" may become "\r\n" on the way out; the
    // summary reads the same as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // No box for a crash or a DLL that cannot be loaded: nobody is there to
    // click it away, and a test would hang on it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = host::RunCommandLine(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

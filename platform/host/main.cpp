// zarik-host: the emulated host's program (see Cli.cpp).
#include "Cli.h"

#include <iostream>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // The trace is bytes: no "\n" may become "\r\n" on the way out.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = host::RunCommandLine(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

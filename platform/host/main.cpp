// zarik-host: the emulated host's program (see Cli.cpp). Its arguments are
// UTF-8 on both targets: on Windows the program starts from the wide entry
// point (-municode) and turns each argument from UTF-16 into UTF-8, so that
// a scenario or drawing in a folder of any name is found, as on Linux; the
// files are then opened through std::filesystem::u8path.
#include "Cli.h"

#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#  include <fcntl.h>
#  include <io.h>
#endif

namespace {

int Run(const std::vector<std::string>& args)
{
    int status = host::RunCommandLine(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

}  // namespace

#if defined(_WIN32)

namespace {

// One argument as UTF-8; false for one that is no Unicode text (a lone
// surrogate), which no file is named by.
bool Utf8Argument(const wchar_t* wide, std::string& text)
{
    text.clear();
    const int length = (int)wcslen(wide);
    if (length == 0)
        return true;
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    text.resize((size_t)size);
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, &text[0], size, nullptr, nullptr) == size;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // The trace is bytes: no "\n" may become "\r\n" on the way out; the
    // summary reads the same as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // No box for a crash or a DLL that cannot be loaded: nobody is there to
    // click it away, and a test would hang on it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::vector<std::string> args((size_t)(argc > 1 ? argc - 1 : 0));
    for (int i = 1; i < argc; ++i)
        if (!Utf8Argument(argv[i], args[(size_t)i - 1])) {
            std::cerr << "zarik-host: argument " << i << " is not a Unicode text (see zarik-host --help)\n";
            return host::ExitBadInput;
        }
    return Run(args);
}

#else

int main(int argc, char** argv)
{
    return Run(std::vector<std::string>(argv + 1, argv + argc));
}

#endif

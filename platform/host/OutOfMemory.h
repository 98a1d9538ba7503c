// Running out of memory while working on a file. A 32-bit process has at
// most 4 GB of addresses, and a large drawing or scenario can need more: the
// reader that knows which file it was working on says so, and the command
// reports it as one line with an exit status of its own (ExitOutOfMemory),
// never as bad input. A bad_alloc that reaches a command without one is
// reported with the command's own file.
#ifndef ZARIK_HOST_OUT_OF_MEMORY_H
#define ZARIK_HOST_OUT_OF_MEMORY_H

#include <cstdint>
#include <new>
#include <string>

namespace host {

struct OutOfMemory : std::bad_alloc {
    // Made once what failed has been let go, so that these small texts fit.
    OutOfMemory(std::string file, std::string doing) : file(std::move(file)), doing(std::move(doing)) {}
    const char* what() const noexcept override { return "out of memory"; }

    std::string file;   // the file, as the user or the scenario named it
    std::string doing;  // what was being done: "reading the drawing"
};

// A file of size bytes about to be read whole into one text: more than a
// text of a 32-bit process can hold (about 1 GB) is memory run out, not a
// broken file, and is reported before anything is allocated.
inline void CheckFitsInText(uintmax_t size, const std::string& file, const std::string& doing)
{
    if (size > (uintmax_t)std::string().max_size())
        throw OutOfMemory(file, doing + " (" + std::to_string(size) + " bytes)");
}

}  // namespace host

#endif

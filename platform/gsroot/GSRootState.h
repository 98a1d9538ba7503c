// GSRoot's state, shared by its parts. One instance for the process, made on
// first use and never destroyed: modules call into GSRoot from their load and
// unload hooks, which can run before or after any static object of this
// library would be constructed or destroyed.
#ifndef ZARIK_GSROOT_STATE_H
#define ZARIK_GSROOT_STATE_H

#include "GSRootControl.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gsroot {
namespace detail {

struct HandleEntry {
    GSSize      size;
    uint64_t    serial;
    std::string tag;
};

struct OpenModule {
    int                   count = 0;
    std::vector<Resource> resources;   // read when first opened
};

struct State {
    TraceSink   trace;
    ProblemSink problem;

    // Live handles by slot address. A slot (the char* a handle points at) is
    // never given back to the heap, so a released handle's address can never
    // name a new handle: the released set tells double frees apart exactly.
    std::unordered_map<GSHandle, HandleEntry> live;
    std::unordered_set<GSHandle>              released;
    uint64_t                                  lastSerial = 0;
    FreeObserver                              freeObserver;

    GSResModule                         current = HostResModule;
    std::map<GSResModule, OpenModule>   open;
};

State& TheState();

// Hands a problem to the problem sink (stderr when none is set).
void Report(const std::string& problem);

// "0x0804a1b0": how problems name addresses and modules.
std::string Hex(uintptr_t value);

// Reads the resources carried by the module image loaded at instance; empty
// when there is no such module or it has none. Throws std::runtime_error when
// its resources are malformed.
std::vector<Resource> ReadModuleImage(GSResModule instance);

// Orders a resource list by type, id and language.
void SortResources(std::vector<Resource>& resources);

// Runs read() and stores its result in out; a thrown error empties out and
// becomes error's text. For the non-throwing forms of the control interface:
// an exception must not leave this library on the Windows build, where every
// binary carries its own C++ runtime.
template <typename Result, typename Read>
bool CatchInto(Read read, Result& out, std::string& error)
{
    try {
        out = read();
        error.clear();
        return true;
    } catch (const std::exception& failure) {
        out = Result();
        error = failure.what();
        return false;
    }
}

}  // namespace detail
}  // namespace gsroot

#endif

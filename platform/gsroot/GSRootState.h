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
#include <vector>

namespace gsroot {
namespace detail {

struct HandleEntry {
    GSSize      size;
    uint64_t    serial;
    std::string tag;
};

// A resource module opened by its owner; what it holds is read through
// ImageResources (ResourceCache.h), which keeps it while the image lasts.
struct OpenModule {
    int count = 0;
};

// The slots handles point at (each holds its block's pointer), handed out
// from blocks of many and never given back to the heap, so that a released
// handle's address can never name a new handle: a released slot is known as
// such for good, and tells a double free apart from a stray address exactly.
// Each slot costs its pointer and one bit, however many handles a run makes.
class SlotPool {
public:
    SlotPool() = default;
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // A slot never handed out before, holding null; null when memory has run out.
    GSHandle Take();
    void     MarkReleased(GSHandle slot);
    bool     IsReleased(GSHandle address) const;

private:
    static constexpr size_t BlockSlots = 4096;
    struct Block {
        char**            slots;
        std::vector<bool> released;
    };
    // The block and place of a slot handed out, or false for any other address.
    bool Find(GSHandle address, size_t& block, size_t& slot) const;

    std::vector<Block>         blocks;
    std::map<uintptr_t, size_t> blockAt;  // first slot's address -> block
    size_t                     usedInLast = BlockSlots;
};

struct State {
    TraceSink   trace;
    ProblemSink problem;

    // Live handles by slot address; every slot ever handed out is in slots.
    std::unordered_map<GSHandle, HandleEntry> live;
    SlotPool                                  slots;
    uint64_t                                  lastSerial = 0;
    FreeObserver                              freeObserver;
    AllocationObserver                        allocationObserver;
    AllocationTagger                          moduleTagger;
    ReleaseObserver                           releaseObserver;

    GSResModule                         current = HostResModule;
    std::map<GSResModule, OpenModule>   open;
};

State& TheState();

// Hands a problem to the problem sink (stderr when none is set).
void Report(const std::string& problem);

// "0x0804a1b0": how problems name addresses and modules.
std::string Hex(uintptr_t value);

// A text from a module as a problem quotes it: whole when short, else its
// start and its length, so that a huge text never makes a huge message.
std::string Excerpt(const std::string& text);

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

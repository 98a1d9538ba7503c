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

// What GSRoot keeps of a live handle, just before the block's bytes: one
// allocation a handle, nothing looked up in a table of all of them. The live
// ones are linked in allocation order, so that the ledger lists them without
// sorting and costs nothing per handle that is gone.
struct BlockHeader {
    GSHandle     slot;      // the handle whose block this is
    BlockHeader* previous;  // the live handle made before, or null
    BlockHeader* next;      // the live handle made after, or null
    GSSize       size;
    uint64_t     serial;
    HandleTag    tag;       // a code, made text when asked (HandleTags.cpp)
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
// Beside each slot the pool keeps its header's address (or the mark of a
// released slot), never read through the slot itself, which the module holds:
// each slot costs two pointers, however many handles a run makes.
class SlotPool {
public:
    SlotPool() = default;
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // A slot never handed out before, holding null; null when memory has run out.
    GSHandle Take();
    // What the address is: a live handle's header, a released slot, or neither.
    enum class Kind { Live, Released, Stranger };
    Kind         Look(GSHandle address, BlockHeader** header) const;
    void         SetHeader(GSHandle slot, BlockHeader* header);
    void         MarkReleased(GSHandle slot);

private:
    static constexpr size_t BlockSlots = 4096;
    struct Block {
        char**        slots;
        BlockHeader** headers;
    };
    // The header entry of a slot handed out, or null for any other address.
    BlockHeader** Entry(GSHandle address) const;

    std::vector<Block>          blocks;
    std::map<uintptr_t, size_t> blockAt;  // first slot's address -> block
    size_t                      usedInLast = BlockSlots;
    mutable size_t              lastFound = 0;  // the block the last look-up found: most look at the newest
};

// Freed blocks of small sizes, kept for the next handle of the same size
// instead of going back to the heap: a run makes and frees handles of a few
// sizes millions of times. Each size keeps a bounded number.
// (Not in a sanitizer's build, where a block handed out again would hide a
// module's use of it after its release.)
class BlockCache {
public:
    // The bytes a block is allocated with for a header and its bytes: small
    // sizes rounded up to the cache's steps.
    static size_t Rounded(size_t bytes);
    // A kept block of Rounded bytes, or null when none is kept.
    void* Take(size_t bytes);
    // Keeps block for reuse, or answers false when it is not kept.
    bool  Keep(void* block, size_t bytes);

private:
    static constexpr size_t Step = 8, Sizes = 64, Kept = 4096;
    std::vector<void*> kept[Sizes];
};

struct State {
    TraceSink   trace;
    ProblemSink problem;

    // Every slot ever handed out is in slots; the live ones' headers are
    // linked from first to last, in allocation order.
    SlotPool                                  slots;
    BlockCache                                blockCache;
    BlockHeader*                              first = nullptr;
    BlockHeader*                              last = nullptr;
    size_t                                    liveCount = 0;
    uint64_t                                  lastSerial = 0;
    FreeObserver                              freeObserver;
    AllocationObserver                        allocationObserver;
    AllocationTagger                          moduleTagger;
    ReleaseObserver                           releaseObserver;
    TagFormatter                              tagText;
    // Tags given as text (NamedTag), each kept once: a named tag's code is
    // its place here with NamedTagBit set.
    std::vector<std::string>                  tagNames;
    std::unordered_map<std::string, uint32_t> tagNumbers;

    GSResModule                         current = HostResModule;
    std::map<GSResModule, OpenModule>   open;
};

State& TheState();

// A tag's text: a named one's own, a host code's as the formatter makes it,
// empty for none.
std::string TagText(const State& state, HandleTag tag);
// Makes every live handle's host code text with the formatter installed now,
// before another is installed: a code means nothing to the next one.
void SettleTags(State& state);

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

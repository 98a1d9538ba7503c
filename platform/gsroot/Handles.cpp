// Memory handles: a handle is the address of a slot holding the block's
// pointer. GSRoot owns every slot it hands out and keeps, beside each, where
// the block's header is, so that misuse (freeing twice, freeing or sizing
// something that is not a handle) is recognised from the address alone,
// without reading through it. A live handle's size, serial number and tag
// are in a header just before its bytes: a handle costs one allocation, and
// a freed block of a common size is kept for the next handle of that size.
#include "GSRootState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

// A sanitizer's build keeps no freed block: one handed out again would hide
// a module's use of a block after its release.
#if defined(__SANITIZE_ADDRESS__)
#  define ZARIK_GSROOT_NO_BLOCK_CACHE 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define ZARIK_GSROOT_NO_BLOCK_CACHE 1
#  endif
#endif

using gsroot::HandleInfo;
using gsroot::HandleTag;
using gsroot::detail::BlockHeader;
using gsroot::detail::Hex;
using gsroot::detail::Report;
using gsroot::detail::SlotPool;
using gsroot::detail::State;
using gsroot::detail::TheState;

namespace {

// AllocateHandle calls still to let through before failing, and calls still
// to fail (FailAllocations, FailAllocationsAfter). Plain integers, zero before
// any code runs, so module load hooks may allocate at any time.
int allocationsToPass = 0;
int allocationsToFail = 0;

// The header's size keeps the bytes after it as aligned as the heap's own.
static_assert(sizeof(BlockHeader) % 16 == 0 || sizeof(void*) == 8, "a header keeps its block 16-byte aligned");

char* BytesOf(BlockHeader* header)
{
    return reinterpret_cast<char*>(header + 1);
}

HandleInfo Describe(const State& state, const BlockHeader& header)
{
    return HandleInfo{header.slot, header.size, header.serial, gsroot::detail::TagText(state, header.tag)};
}

// The live header of handle, or null (reported as caller's problem when
// caller is given) for anything else.
BlockHeader* LiveHeader(const char* caller, GSHandle handle)
{
    BlockHeader* header = nullptr;
    const SlotPool::Kind kind = TheState().slots.Look(handle, &header);
    if (kind == SlotPool::Kind::Live)
        return header;
    if (caller == nullptr)
        return nullptr;
    if (kind == SlotPool::Kind::Released)
        Report(std::string(caller) + ": handle " + Hex((uintptr_t)handle) + " was already released");
    else
        Report(std::string(caller) + ": " + Hex((uintptr_t)handle) + " is not a handle");
    return nullptr;
}

// A new handle to size zero-filled bytes, or null (reported) when there is
// no memory for it.
GSHandle Allocate(const char* caller, size_t size, HandleTag tag)
{
    State& state = TheState();
    const size_t bytes = size <= std::numeric_limits<size_t>::max() - sizeof(BlockHeader) - 8
                             ? gsroot::detail::BlockCache::Rounded(sizeof(BlockHeader) + size)
                             : 0;
    void* block = bytes == 0 ? nullptr : state.blockCache.Take(bytes);
    if (block == nullptr && bytes != 0)
        block = std::malloc(bytes);
    GSHandle slot = block == nullptr ? nullptr : state.slots.Take();
    if (slot == nullptr) {
        std::free(block);
        Report(std::string(caller) + ": no memory for " + std::to_string(size) + " bytes");
        return nullptr;
    }
    BlockHeader* header = static_cast<BlockHeader*>(block);
    *header = BlockHeader{slot, state.last, nullptr, (GSSize)size, ++state.lastSerial, tag};
    std::memset(BytesOf(header), 0, size);
    (state.last != nullptr ? state.last->next : state.first) = header;
    state.last = header;
    ++state.liveCount;
    state.slots.SetHeader(slot, header);
    *slot = BytesOf(header);
    return slot;
}

void Release(State& state, BlockHeader* header)
{
    (header->previous != nullptr ? header->previous->next : state.first) = header->next;
    (header->next != nullptr ? header->next->previous : state.last) = header->previous;
    --state.liveCount;
    // The slot stays ours for good (quarantined); it no longer points at the
    // released block, so a later use of the stale handle fails plainly
    // instead of reading memory that belongs to someone else.
    GSHandle slot = header->slot;
    state.slots.MarkReleased(slot);
    *slot = nullptr;
    const size_t bytes = gsroot::detail::BlockCache::Rounded(sizeof(BlockHeader) + (size_t)header->size);
    if (!state.blockCache.Keep(header, bytes))
        std::free(header);
}

GSHandle ACAPI_CALL AllocateHandle(GSSize size, Int32 /*flags*/, Int32 /*reserved*/)
{
    if (size < 0) {
        Report("AllocateHandle: negative size " + std::to_string(size));
        return nullptr;
    }
    const State& state = TheState();
    if (allocationsToFail > 0) {
        if (allocationsToPass > 0) {
            --allocationsToPass;
        } else {
            --allocationsToFail;
            if (state.allocationObserver)
                state.allocationObserver(nullptr, size, true);
            return nullptr;
        }
    }
    GSHandle handle = Allocate("AllocateHandle", (size_t)size, state.moduleTagger ? state.moduleTagger() : gsroot::NoTag);
    if (state.allocationObserver)
        state.allocationObserver(handle, size, true);
    return handle;
}

void ACAPI_CALL FreeHandle(GSHandle* variable)
{
    if (variable == nullptr) {
        Report("FreeHandle: no variable holding a handle was given");
        return;
    }
    GSHandle handle = *variable;
    if (handle == nullptr)
        return;

    State& state = TheState();
    BlockHeader* header = LiveHeader("FreeHandle", handle);
    if (header == nullptr)
        return;
    gsroot::FreeObserver observer = state.freeObserver;
    if (observer) {
        observer(Describe(state, *header));
        // The observer may have used the ledger; look the handle up again.
        header = LiveHeader(nullptr, handle);
        if (header == nullptr)
            return;
    }
    if (state.releaseObserver)
        state.releaseObserver(handle);
    Release(state, header);
}

GSSize ACAPI_CALL HandleSize(GSHandle handle)
{
    if (handle == nullptr)
        return 0;
    const BlockHeader* header = LiveHeader("HandleSize", handle);
    return header != nullptr ? header->size : 0;
}

}  // namespace

namespace gsroot {
namespace detail {

GSHandle SlotPool::Take()
{
    if (usedInLast == BlockSlots) {
        char** slots = new (std::nothrow) char*[BlockSlots]();
        BlockHeader** headers = new (std::nothrow) BlockHeader*[BlockSlots]();
        if (slots == nullptr || headers == nullptr) {
            delete[] slots;
            delete[] headers;
            return nullptr;
        }
        try {
            blocks.push_back({slots, headers});
            blockAt.emplace((uintptr_t)slots, blocks.size() - 1);
        } catch (const std::bad_alloc&) {
            if (!blocks.empty() && blocks.back().slots == slots)
                blocks.pop_back();
            delete[] slots;
            delete[] headers;
            return nullptr;
        }
        usedInLast = 0;
    }
    return blocks.back().slots + usedInLast++;
}

BlockHeader** SlotPool::Entry(GSHandle address) const
{
    const uintptr_t at = (uintptr_t)address;
    size_t block = lastFound;
    if (block >= blocks.size() || at < (uintptr_t)blocks[block].slots ||
        at >= (uintptr_t)(blocks[block].slots + BlockSlots)) {
        auto after = blockAt.upper_bound(at);
        if (after == blockAt.begin())
            return nullptr;
        block = std::prev(after)->second;
    }
    const uintptr_t offset = at - (uintptr_t)blocks[block].slots;
    if (offset % sizeof(char*) != 0 || offset / sizeof(char*) >= BlockSlots)
        return nullptr;
    const size_t slot = offset / sizeof(char*);
    if (block + 1 == blocks.size() && slot >= usedInLast)
        return nullptr;
    lastFound = block;
    return blocks[block].headers + slot;
}

// A released slot's mark beside it: no header has this address.
BlockHeader* const releasedMark = reinterpret_cast<BlockHeader*>(uintptr_t(1));

SlotPool::Kind SlotPool::Look(GSHandle address, BlockHeader** header) const
{
    BlockHeader** entry = Entry(address);
    if (entry == nullptr || *entry == nullptr)
        return Kind::Stranger;
    if (*entry == releasedMark)
        return Kind::Released;
    *header = *entry;
    return Kind::Live;
}

void SlotPool::SetHeader(GSHandle slot, BlockHeader* header)
{
    if (BlockHeader** entry = Entry(slot))
        *entry = header;
}

void SlotPool::MarkReleased(GSHandle slot)
{
    if (BlockHeader** entry = Entry(slot))
        *entry = releasedMark;
}

size_t BlockCache::Rounded(size_t bytes)
{
    return bytes < Step * Sizes ? (bytes + Step - 1) / Step * Step : bytes;
}

void* BlockCache::Take(size_t bytes)
{
#if defined(ZARIK_GSROOT_NO_BLOCK_CACHE)
    (void)bytes;
    return nullptr;
#else
    const size_t size = bytes / Step;
    if (size >= Sizes || kept[size].empty())
        return nullptr;
    void* block = kept[size].back();
    kept[size].pop_back();
    return block;
#endif
}

bool BlockCache::Keep(void* block, size_t bytes)
{
#if defined(ZARIK_GSROOT_NO_BLOCK_CACHE)
    (void)block;
    (void)bytes;
    return false;
#else
    const size_t size = bytes / Step;
    if (size >= Sizes || kept[size].size() >= Kept)
        return false;
    try {
        kept[size].push_back(block);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
#endif
}

}  // namespace detail
}  // namespace gsroot

extern "C" {
GSROOT_API extern const GSHandleManager bmManager = {&AllocateHandle, &FreeHandle, &HandleSize};
}

namespace gsroot {

size_t LiveHandleCount()
{
    return detail::TheState().liveCount;
}

std::vector<HandleInfo> LiveHandles()
{
    const State& state = detail::TheState();
    std::vector<HandleInfo> handles;
    handles.reserve(state.liveCount);
    for (const BlockHeader* header = state.first; header != nullptr; header = header->next)
        handles.push_back(Describe(state, *header));
    return handles;
}

void TagHandle(GSHandle handle, const std::string& tag)
{
    if (BlockHeader* header = LiveHeader(nullptr, handle))
        header->tag = NamedTag(tag);
}

std::optional<HandleInfo> FindHandle(GSHandle handle)
{
    const BlockHeader* header = LiveHeader(nullptr, handle);
    if (header == nullptr)
        return std::nullopt;
    return Describe(detail::TheState(), *header);
}

std::optional<GSSize> LiveHandleSize(GSHandle handle)
{
    const BlockHeader* header = LiveHeader(nullptr, handle);
    if (header == nullptr)
        return std::nullopt;
    return header->size;
}

void FailAllocations(int count)
{
    FailAllocationsAfter(0, count);
}

void FailAllocationsAfter(int passing, int count)
{
    allocationsToPass = passing > 0 ? passing : 0;
    allocationsToFail = count > 0 ? count : 0;
}

GSHandle NewHandle(const void* bytes, size_t count, HandleTag tag)
{
    if (count > (size_t)std::numeric_limits<GSSize>::max()) {
        Report("NewHandle: " + std::to_string(count) + " bytes is more than a handle holds");
        return nullptr;
    }
    if (bytes == nullptr && count != 0) {
        Report("NewHandle: no bytes to copy");
        return nullptr;
    }
    GSHandle handle = Allocate("NewHandle", count, tag);
    if (handle != nullptr && count != 0)
        std::memcpy(*handle, bytes, count);
    const detail::State& state = detail::TheState();
    if (handle != nullptr && state.allocationObserver)
        state.allocationObserver(handle, (GSSize)count, false);
    return handle;
}

GSHandle NewHandle(const void* bytes, size_t count, const std::string& tag)
{
    return NewHandle(bytes, count, NamedTag(tag));
}

}  // namespace gsroot

// Memory handles: a handle is the address of a slot holding the block's
// pointer. GSRoot owns every slot it hands out and keeps a ledger of them, so
// that misuse (freeing twice, freeing or sizing something that is not a
// handle) is recognised from the address alone, without reading through it.
#include "GSRootState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

using gsroot::HandleInfo;
using gsroot::detail::HandleEntry;
using gsroot::detail::Hex;
using gsroot::detail::Report;
using gsroot::detail::State;
using gsroot::detail::TheState;

namespace {

// AllocateHandle calls still to let through before failing, and calls still
// to fail (FailAllocations, FailAllocationsAfter). Plain integers, zero before
// any code runs, so module load hooks may allocate at any time.
int allocationsToPass = 0;
int allocationsToFail = 0;

HandleInfo Describe(GSHandle handle, const HandleEntry& entry)
{
    return HandleInfo{handle, entry.size, entry.serial, entry.tag};
}

// A new handle to size zero-filled bytes, or null (reported) when there is
// no memory for it.
GSHandle Allocate(const char* caller, size_t size, const std::string& tag)
{
    // At least one byte, so that every block has an address of its own.
    State& state = TheState();
    char* block = static_cast<char*>(std::calloc(size == 0 ? 1 : size, 1));
    char** slot = block == nullptr ? nullptr : state.slots.Take();
    if (slot == nullptr) {
        std::free(block);
        Report(std::string(caller) + ": no memory for " + std::to_string(size) + " bytes");
        return nullptr;
    }
    *slot = block;
    state.live.emplace(slot, HandleEntry{(GSSize)size, ++state.lastSerial, tag});
    return slot;
}

// Why handle is not a live one, for a problem report.
std::string NotLive(const char* caller, GSHandle handle)
{
    if (TheState().slots.IsReleased(handle))
        return std::string(caller) + ": handle " + Hex((uintptr_t)handle) + " was already released";
    return std::string(caller) + ": " + Hex((uintptr_t)handle) + " is not a handle";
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
    GSHandle handle = Allocate("AllocateHandle", (size_t)size, state.moduleTagger ? state.moduleTagger() : std::string());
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
    auto found = state.live.find(handle);
    if (found == state.live.end()) {
        Report(NotLive("FreeHandle", handle));
        return;
    }
    gsroot::FreeObserver observer = state.freeObserver;
    if (observer) {
        observer(Describe(handle, found->second));
        // The observer may have used the ledger; look the handle up again.
        found = state.live.find(handle);
        if (found == state.live.end())
            return;
    }
    if (state.releaseObserver)
        state.releaseObserver(handle);
    state.live.erase(found);
    std::free(*handle);
    // The slot stays ours for good (quarantined); it no longer points at the
    // released block, so a later use of the stale handle fails plainly
    // instead of reading memory that belongs to someone else.
    *handle = nullptr;
    state.slots.MarkReleased(handle);
}

GSSize ACAPI_CALL HandleSize(GSHandle handle)
{
    if (handle == nullptr)
        return 0;
    const State& state = TheState();
    auto found = state.live.find(handle);
    if (found == state.live.end()) {
        Report(NotLive("HandleSize", handle));
        return 0;
    }
    return found->second.size;
}

}  // namespace

namespace gsroot {
namespace detail {

GSHandle SlotPool::Take()
{
    if (usedInLast == BlockSlots) {
        char** slots = new (std::nothrow) char*[BlockSlots]();
        if (slots == nullptr)
            return nullptr;
        try {
            blocks.push_back({slots, std::vector<bool>(BlockSlots, false)});
            blockAt.emplace((uintptr_t)slots, blocks.size() - 1);
        } catch (const std::bad_alloc&) {
            if (!blocks.empty() && blocks.back().slots == slots)
                blocks.pop_back();
            delete[] slots;
            return nullptr;
        }
        usedInLast = 0;
    }
    return blocks.back().slots + usedInLast++;
}

bool SlotPool::Find(GSHandle address, size_t& block, size_t& slot) const
{
    auto after = blockAt.upper_bound((uintptr_t)address);
    if (after == blockAt.begin())
        return false;
    const auto at = std::prev(after);
    const uintptr_t offset = (uintptr_t)address - at->first;
    if (offset % sizeof(char*) != 0 || offset / sizeof(char*) >= BlockSlots)
        return false;
    block = at->second;
    slot = offset / sizeof(char*);
    return block + 1 < blocks.size() || slot < usedInLast;
}

void SlotPool::MarkReleased(GSHandle address)
{
    size_t block = 0, slot = 0;
    if (Find(address, block, slot))
        blocks[block].released[slot] = true;
}

bool SlotPool::IsReleased(GSHandle address) const
{
    size_t block = 0, slot = 0;
    return Find(address, block, slot) && blocks[block].released[slot];
}

}  // namespace detail
}  // namespace gsroot

extern "C" {
GSROOT_API extern const GSHandleManager bmManager = {&AllocateHandle, &FreeHandle, &HandleSize};
}

namespace gsroot {

size_t LiveHandleCount()
{
    return detail::TheState().live.size();
}

std::vector<HandleInfo> LiveHandles()
{
    std::vector<HandleInfo> handles;
    for (const auto& live : detail::TheState().live)
        handles.push_back(Describe(live.first, live.second));
    std::sort(handles.begin(), handles.end(),
              [](const HandleInfo& a, const HandleInfo& b) { return a.serial < b.serial; });
    return handles;
}

void TagHandle(GSHandle handle, const std::string& tag)
{
    auto& live = detail::TheState().live;
    auto found = live.find(handle);
    if (found != live.end())
        found->second.tag = tag;
}

std::optional<HandleInfo> FindHandle(GSHandle handle)
{
    auto& live = detail::TheState().live;
    auto found = live.find(handle);
    if (found == live.end())
        return std::nullopt;
    return Describe(handle, found->second);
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

GSHandle NewHandle(const void* bytes, size_t count, const std::string& tag)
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

}  // namespace gsroot

// Memory handles: a handle is the address of a slot holding the block's
// pointer. GSRoot owns every slot it hands out and keeps a ledger of them, so
// that misuse (freeing twice, freeing or sizing something that is not a
// handle) is recognised from the address alone, without reading through it.
#include "GSRootState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

using gsroot::HandleInfo;
using gsroot::detail::HandleEntry;
using gsroot::detail::Hex;
using gsroot::detail::Report;
using gsroot::detail::State;
using gsroot::detail::TheState;

namespace {

// AllocateHandle calls still to fail (FailAllocations). A plain integer,
// zero before any code runs, so module load hooks may allocate at any time.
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
    char* block = static_cast<char*>(std::calloc(size == 0 ? 1 : size, 1));
    char** slot = block == nullptr ? nullptr : new (std::nothrow) char*(block);
    if (slot == nullptr) {
        std::free(block);
        Report(std::string(caller) + ": no memory for " + std::to_string(size) + " bytes");
        return nullptr;
    }
    State& state = TheState();
    state.live.emplace(slot, HandleEntry{(GSSize)size, ++state.lastSerial, tag});
    return slot;
}

// Why handle is not a live one, for a problem report.
std::string NotLive(const char* caller, GSHandle handle)
{
    if (TheState().released.count(handle) != 0)
        return std::string(caller) + ": handle " + Hex((uintptr_t)handle) + " was already released";
    return std::string(caller) + ": " + Hex((uintptr_t)handle) + " is not a handle";
}

GSHandle ACAPI_CALL AllocateHandle(GSSize size, Int32 /*flags*/, Int32 /*reserved*/)
{
    if (size < 0) {
        Report("AllocateHandle: negative size " + std::to_string(size));
        return nullptr;
    }
    if (allocationsToFail > 0) {
        --allocationsToFail;
        return nullptr;
    }
    return Allocate("AllocateHandle", (size_t)size, std::string());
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
    state.live.erase(found);
    std::free(*handle);
    // The slot stays ours for good (quarantined); it no longer points at the
    // released block, so a later use of the stale handle fails plainly
    // instead of reading memory that belongs to someone else.
    *handle = nullptr;
    state.released.insert(handle);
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

void SetFreeObserver(FreeObserver observer)
{
    detail::TheState().freeObserver = std::move(observer);
}

void FailAllocations(int count)
{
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
    return handle;
}

}  // namespace gsroot

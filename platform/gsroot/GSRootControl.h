// The control side of GSRoot: what the emulated host and the tests use to
// configure the library and to see what an add-on did with it. The add-on
// never includes this header.
#ifndef ZARIK_GSROOT_CONTROL_H
#define ZARIK_GSROOT_CONTROL_H

#include "GSRoot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gsroot {

// ---- trace ---------------------------------------------------------------

// Receives every byte DebugPrint writes, in order, exactly as formatted.
using TraceSink = std::function<void(const char* bytes, size_t count)>;

// ---- problems ------------------------------------------------------------

// Misuse of the library that a real host would survive but must be reported:
// freeing a handle twice, freeing or sizing something that is not a handle,
// closing a resource module that is not open. The library never crashes on
// these; it reports them here and does nothing else.
using ProblemSink = std::function<void(const std::string& problem)>;

// ---- handles -------------------------------------------------------------

// What made a handle, for the leak report: a code, made into text only when a
// handle is described. A code with NamedTagBit set is a text given to GSRoot
// (NamedTag); any other is the host's own, made text by the host's
// TagFormatter (HostHooks::tagText); 0 is no tag.
using HandleTag = uint64_t;
constexpr HandleTag NoTag = 0;
constexpr HandleTag NamedTagBit = (HandleTag)1 << 63;
// A tag of this text, the same code for the same text.
GSROOT_API HandleTag NamedTag(const std::string& text);
// The text of one of the host's own codes.
using TagFormatter = std::function<std::string(HandleTag code)>;

struct HandleInfo {
    GSHandle    handle;
    GSSize      size;
    uint64_t    serial;   // allocation number, from 1, in allocation order
    std::string tag;      // what the allocator said the block is for
};

// Live handles, in allocation order.
GSROOT_API size_t                  LiveHandleCount();
GSROOT_API std::vector<HandleInfo> LiveHandles();
// Describes a live handle, for leak reports. Unknown handles are ignored.
GSROOT_API void                    TagHandle(GSHandle handle, const std::string& tag);
GSROOT_API std::optional<HandleInfo> FindHandle(GSHandle handle);
// A live handle's size, none for anything else: FindHandle without making
// its tag text, for the host's checks of what a module hands back.
GSROOT_API std::optional<GSSize>   LiveHandleSize(GSHandle handle);
// Called with each handle that FreeHandle releases, before it is released.
using FreeObserver = std::function<void(const HandleInfo& released)>;
// Called with each handle made: by AllocateHandle (byModule; handle null when
// it answered none) or by NewHandle.
using AllocationObserver = std::function<void(GSHandle handle, GSSize size, bool byModule)>;
// Called with each handle FreeHandle releases, before it is released: as
// FreeObserver, without the ledger's description of it.
using ReleaseObserver = std::function<void(GSHandle released)>;
// The tag of each handle AllocateHandle makes: where it was made.
using AllocationTagger = std::function<HandleTag()>;
// Allocates a handle holding a copy of bytes, tagged.
GSROOT_API GSHandle NewHandle(const void* bytes, size_t count, HandleTag tag);
GSROOT_API GSHandle NewHandle(const void* bytes, size_t count, const std::string& tag);
// Makes the next count AllocateHandle calls answer null, as when memory has
// run out, for tests of what an add-on does then; 0 ends it. NewHandle is not
// affected.
GSROOT_API void FailAllocations(int count);
// The same after the next passing AllocateHandle calls, which succeed: with
// passing n - 1 and count 1 only the n-th call from now fails.
GSROOT_API void FailAllocationsAfter(int passing, int count);

// ---- the host's hooks --------------------------------------------------------

// Everything the host application hooks into GSRoot, as one record. They are
// installed together for a session by a HookScope and taken out with it, so
// that no hook outlives the session (or test) that set it.
struct HostHooks {
    TraceSink    trace;    // every byte DebugPrint writes; empty: the trace is dropped
    ProblemSink  problem;  // misuse of the library; empty: problems go to stderr
    FreeObserver freed;    // each handle FreeHandle releases; empty: none
    AllocationObserver allocated;  // each handle made; empty: none
    AllocationTagger   moduleTag;  // the tag of AllocateHandle's handles; empty: none
    ReleaseObserver    released;   // each handle FreeHandle releases; empty: none
    // The text of the host's tag codes; empty: they read as no tag. When it
    // is taken out, the live handles' codes are made text with it first.
    TagFormatter       tagText;
};
// Installs hooks and answers the ones installed before.
GSROOT_API HostHooks ExchangeHostHooks(HostHooks hooks);

// Installs hooks for as long as it lives; the ones before come back after it.
class HookScope {
public:
    explicit HookScope(HostHooks hooks) : previous(ExchangeHostHooks(std::move(hooks))) {}
    ~HookScope() { ExchangeHostHooks(std::move(previous)); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    HostHooks previous;
};

// ---- resources -----------------------------------------------------------

// A resource type: a four-character code as the resource source names it
// ('STRS', 'MDID', 'GSDG', 'GSDH'), or one of the standard numbered types.
constexpr GSResType ResType_Icon      = 3;    // one icon image
constexpr GSResType ResType_IconGroup = 14;   // an icon and its images
constexpr GSResType ResType_Version   = 16;   // the version resource

struct Resource {
    GSResType            type;
    int32_t              id;
    uint16_t             language;
    std::vector<uint8_t> bytes;
};

// Resources of the module loaded at instance, read straight from the module
// (its resource section), whether or not a resource module is open for it.
// An empty list when the module has no resources.
GSROOT_API std::vector<Resource>   ModuleResources(GSResModule instance);
GSROOT_API std::optional<Resource> FindModuleResource(GSResModule instance, GSResType type, int32_t id);

// The same, from a compiled resource file (.res) in memory, so that tests can
// compare a build's resources with what a module carries. Throws
// std::runtime_error, naming the offset, when the file is malformed.
GSROOT_API std::vector<Resource> ParseResFile(const std::vector<uint8_t>& resFile);

// The string lists ('STRS') of a resource: its strings in stored order.
// Throws std::runtime_error when the resource is malformed.
GSROOT_API std::vector<std::string> SplitStringList(const std::vector<uint8_t>& bytes);

// How many times the resources of instance are open (OpenResModule minus
// CloseResModule), for tests of the module's attach and detach.
GSROOT_API int OpenCount(GSResModule instance);

// The module the host keeps current for itself.
constexpr GSResModule HostResModule = 0;

// ---- resources, without exceptions ---------------------------------------

// On Windows every binary carries its own copy of the compiler runtime, so a
// C++ exception thrown inside GSRoot.dll cannot be caught in another binary:
// it ends the program. Code outside GSRoot that must survive malformed
// resources uses these forms. Each answers true and fills its result, or
// answers false with error set to the message the throwing form would give.
GSROOT_API bool TryParseResFile(const std::vector<uint8_t>& resFile, std::vector<Resource>& resources,
                                std::string& error);
GSROOT_API bool TrySplitStringList(const std::vector<uint8_t>& bytes, std::vector<std::string>& strings,
                                   std::string& error);
// Like ModuleResources, but says why when the module's resources are
// malformed (ModuleResources and FindModuleResource report that through the
// problem sink and answer none). A module without resources is not an error.
GSROOT_API bool TryModuleResources(GSResModule instance, std::vector<Resource>& resources, std::string& error);

}  // namespace gsroot

#endif

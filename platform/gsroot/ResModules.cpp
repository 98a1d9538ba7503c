// Resource modules: the resources of a loaded module, opened and made
// current by the module that owns them, and the string lists read from them.
// What a module holds is read from its image once (ResourceCache.h).
#include "GSRootState.h"
#include "ResourceCache.h"

#include <cstring>
#include <stdexcept>

using gsroot::Resource;
using gsroot::detail::Hex;
using gsroot::detail::ImageResources;
using gsroot::detail::Report;
using gsroot::detail::State;
using gsroot::detail::TheState;

namespace {

const GSResType StringListType = FourCC("STRS");

// The number passes through UInt32, so messages show its low 32 bits, without a sign.
std::string ModuleName(GSResModule module)
{
    return "resource module " + Hex((uintptr_t)(UInt32)module);
}

GSResModule ACAPI_CALL CurrentResModule(void)
{
    return TheState().current;
}

// Counts opens, so each one that answers true needs its own CloseResModule. Only the first open
// looks at the image. The current module is left as it is: GetIndexedString searches this one only
// once SetResModule has named it.
bool ACAPI_CALL OpenResModule(GSResModule instance)
{
    State& state = TheState();
    auto open = state.open.find(instance);
    if (open != state.open.end() && open->second.count > 0) {
        ++open->second.count;
        return true;
    }
    std::string error;
    const std::vector<Resource>* resources = ImageResources(instance, error);
    if (resources == nullptr) {
        Report("OpenResModule: " + ModuleName(instance) + ": " + error);
        return false;
    }
    // A module without resources is not opened, but this is no error and nothing is reported.
    if (resources->empty())
        return false;
    state.open[instance].count = 1;
    return true;
}

void ACAPI_CALL CloseResModule(GSResModule module)
{
    State& state = TheState();
    auto open = state.open.find(module);
    if (open == state.open.end() || open->second.count <= 0) {
        Report("CloseResModule: " + ModuleName(module) + " is not open");
        return;
    }
    // After two opens, the first close leaves a count of 1 and the module open; the second removes
    // the entry and drops what was read. state.current may still name the module then, and
    // GetIndexedString answers false for it.
    if (--open->second.count == 0) {
        state.open.erase(open);
        gsroot::detail::ForgetImageResources(module);
    }
}

// Takes any module, open or not, because GetIndexedString checks that at each call. The previous
// one is answered so that a caller can put it back.
GSResModule ACAPI_CALL SetResModule(GSResModule module)
{
    State& state = TheState();
    GSResModule previous = state.current;
    state.current = module;
    return previous;
}

bool ACAPI_CALL GetIndexedString(char* buffer, Int32 listId, Int32 index, Int32 lookUp, Int32 /*flags*/)
{
    if (buffer == nullptr) {
        Report("GetIndexedString: no buffer for string " + std::to_string(index) + " of list " + std::to_string(listId));
        return false;
    }
    // Emptied before the other checks, so every false from here on leaves an empty string in the
    // buffer.
    buffer[0] = 0;
    if (lookUp != GSRes_CurrentModule) {
        Report("GetIndexedString: look-up " + std::to_string(lookUp) + " is not supported; only the current module is searched");
        return false;
    }
    const State& state = TheState();
    auto open = state.open.find(state.current);
    if (open == state.open.end() || open->second.count <= 0)
        return false;
    std::string error;
    const std::vector<Resource>* resources = ImageResources(state.current, error);
    if (resources == nullptr) {
        // The image at the module's address changed while it was open.
        Report("GetIndexedString: " + ModuleName(state.current) + ": " + error);
        return false;
    }
    // Languages come sorted; the first list with that number is used.
    const Resource* list = gsroot::detail::FindInList(*resources, StringListType, listId);
    if (list == nullptr)
        return false;
    std::vector<std::string> strings;
    if (!gsroot::TrySplitStringList(list->bytes, strings, error)) {
        Report("GetIndexedString: string list " + std::to_string(listId) + " of " + ModuleName(state.current) + ": " +
               error);
        return false;
    }
    // Strings are numbered from 1: in a list of three, index 3 reads strings[2], while 0 and 4
    // answer false without a report.
    if (index < 1 || (size_t)index > strings.size())
        return false;
    const std::string& text = strings[(size_t)index - 1];
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

extern "C" {
// The functions are matched to GSResManager's members by position, so their order counts.
GSROOT_API extern const GSResManager rsManager = {&CurrentResModule, &OpenResModule, &CloseResModule, &SetResModule,
                                                  &GetIndexedString};
}

namespace gsroot {

bool TryModuleResources(GSResModule instance, std::vector<Resource>& resources, std::string& error)
{
    const std::vector<Resource>* read = ImageResources(instance, error);
    if (read == nullptr) {
        resources.clear();
        return false;
    }
    // The caller's own copy, which may outlive what is kept.
    return detail::CatchInto([&] { return *read; }, resources, error);
}

// An empty list can mean a module without resources or a failed read. Only the failure is
// reported; a caller that must tell them apart uses TryModuleResources.
std::vector<Resource> ModuleResources(GSResModule instance)
{
    std::vector<Resource> resources;
    std::string error;
    if (!TryModuleResources(instance, resources, error))
        Report("ModuleResources: " + ModuleName(instance) + ": " + error);
    return resources;
}

// Works without OpenResModule, since it goes straight to the image's resources.
std::optional<Resource> FindModuleResource(GSResModule instance, GSResType type, int32_t id)
{
    std::string error;
    const std::vector<Resource>* resources = ImageResources(instance, error);
    if (resources == nullptr) {
        Report("FindModuleResource: " + ModuleName(instance) + ": " + error);
        return std::nullopt;
    }
    const Resource* found = detail::FindInList(*resources, type, id);
    if (found == nullptr)
        return std::nullopt;
    // Copied out, because found points into a list that lasts only until the next ImageResources
    // call.
    return *found;
}

// Uses find, so that asking about a module adds no entry for it.
int OpenCount(GSResModule instance)
{
    const State& state = TheState();
    auto open = state.open.find(instance);
    return open == state.open.end() ? 0 : open->second.count;
}

}  // namespace gsroot

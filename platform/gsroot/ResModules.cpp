// Resource modules: the resources of a loaded module, opened and made
// current by the module that owns them, and the string lists read from them.
#include "GSRootState.h"

#include <cstring>
#include <stdexcept>

using gsroot::Resource;
using gsroot::detail::Hex;
using gsroot::detail::Report;
using gsroot::detail::State;
using gsroot::detail::TheState;

namespace {

const GSResType StringListType = FourCC("STRS");

std::string ModuleName(GSResModule module)
{
    return "resource module " + Hex((uintptr_t)(UInt32)module);
}

GSResModule ACAPI_CALL CurrentResModule(void)
{
    return TheState().current;
}

bool ACAPI_CALL OpenResModule(GSResModule instance)
{
    State& state = TheState();
    auto open = state.open.find(instance);
    if (open != state.open.end() && open->second.count > 0) {
        ++open->second.count;
        return true;
    }
    std::vector<Resource> resources;
    std::string error;
    if (!gsroot::TryModuleResources(instance, resources, error)) {
        Report("OpenResModule: " + ModuleName(instance) + ": " + error);
        return false;
    }
    if (resources.empty())
        return false;
    gsroot::detail::OpenModule& opened = state.open[instance];
    opened.count = 1;
    opened.resources = std::move(resources);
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
    if (--open->second.count == 0)
        state.open.erase(open);
}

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
    buffer[0] = 0;
    if (lookUp != GSRes_CurrentModule) {
        Report("GetIndexedString: look-up " + std::to_string(lookUp) + " is not supported; only the current module is searched");
        return false;
    }
    const State& state = TheState();
    auto open = state.open.find(state.current);
    if (open == state.open.end() || open->second.count <= 0)
        return false;
    // Languages come sorted; the first list with that number is used.
    for (const Resource& resource : open->second.resources) {
        if (resource.type != StringListType || resource.id != listId)
            continue;
        std::vector<std::string> strings;
        std::string error;
        if (!gsroot::TrySplitStringList(resource.bytes, strings, error)) {
            Report("GetIndexedString: string list " + std::to_string(listId) + " of " + ModuleName(state.current) +
                   ": " + error);
            return false;
        }
        if (index < 1 || (size_t)index > strings.size())
            return false;
        const std::string& text = strings[(size_t)index - 1];
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

extern "C" {
GSROOT_API extern const GSResManager rsManager = {&CurrentResModule, &OpenResModule, &CloseResModule, &SetResModule,
                                                  &GetIndexedString};
}

namespace gsroot {

bool TryModuleResources(GSResModule instance, std::vector<Resource>& resources, std::string& error)
{
    return detail::CatchInto([&] { return detail::ReadModuleImage(instance); }, resources, error);
}

std::vector<Resource> ModuleResources(GSResModule instance)
{
    std::vector<Resource> resources;
    std::string error;
    if (!TryModuleResources(instance, resources, error))
        Report("ModuleResources: " + ModuleName(instance) + ": " + error);
    return resources;
}

std::optional<Resource> FindModuleResource(GSResModule instance, GSResType type, int32_t id)
{
    std::vector<Resource> resources;
    std::string error;
    if (!TryModuleResources(instance, resources, error)) {
        Report("FindModuleResource: " + ModuleName(instance) + ": " + error);
        return std::nullopt;
    }
    for (Resource& resource : resources) {
        if (resource.type == type && resource.id == id)
            return std::move(resource);
    }
    return std::nullopt;
}

int OpenCount(GSResModule instance)
{
    const State& state = TheState();
    auto open = state.open.find(instance);
    return open == state.open.end() ? 0 : open->second.count;
}

}  // namespace gsroot

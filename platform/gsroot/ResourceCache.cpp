// The resources of loaded module images, read once per image (ResourceCache.h).
#include "ResourceCache.h"

#include "GSRootState.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace gsroot {
namespace detail {
namespace {

struct Cache {
    // What was read, by instance; only images that carry resources.
    std::map<GSResModule, std::vector<Resource>> images;
    // The loaded images' generation when images was last known to be current.
    uint64_t generation = 0;
    // The answer for an address without resources.
    const std::vector<Resource> none{};
};

// Made on first use and never destroyed, as GSRoot's State is: modules look
// up their resources from their unload hooks too.
Cache& TheCache()
{
    static Cache* cache = new Cache;
    return *cache;
}

}  // namespace

const std::vector<Resource>* ImageResources(GSResModule instance, std::string& error)
{
    Cache& cache = TheCache();
    const std::optional<uint64_t> generation = LoadedImagesGeneration();
    if (!generation || *generation != cache.generation) {
        // Any image may have gone since, and another taken its address.
        cache.images.clear();
        cache.generation = generation.value_or(0);
    }
    auto kept = cache.images.find(instance);
    if (kept != cache.images.end()) {
        error.clear();
        return &kept->second;
    }

    std::vector<Resource> resources;
    if (!CatchInto([&] { return ReadModuleImage(instance); }, resources, error))
        return nullptr;
    // Addresses without resources are not kept: any address may be asked
    // about, and a module may be loaded there later.
    if (resources.empty())
        return &cache.none;
    return &(cache.images[instance] = std::move(resources));
}

const Resource* FindInList(const std::vector<Resource>& resources, GSResType type, int32_t id)
{
    auto first = std::lower_bound(resources.begin(), resources.end(), std::make_tuple(type, id),
                                  [](const Resource& resource, const std::tuple<GSResType, int32_t>& wanted) {
                                      return std::make_tuple(resource.type, resource.id) < wanted;
                                  });
    if (first == resources.end() || first->type != type || first->id != id)
        return nullptr;
    return &*first;
}

void ForgetImageResources(GSResModule instance)
{
    TheCache().images.erase(instance);
}

}  // namespace detail
}  // namespace gsroot

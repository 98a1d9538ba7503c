// The resources of loaded module images, read once per image. DG looks up a
// dialog's layout, tooltips and icons from the module's resources each time
// it makes a dialog or changes an icon, and reading them from the image
// means parsing the module's whole resource file; a palette that grays its
// buttons does that some twenty times per click.
#ifndef ZARIK_GSROOT_RESOURCE_CACHE_H
#define ZARIK_GSROOT_RESOURCE_CACHE_H

#include "GSRootControl.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gsroot {
namespace detail {

// The resources of the module image loaded at instance, as ReadModuleImage
// reads them, sorted. They are read again once a module has been loaded or
// unloaded anywhere in the process, because an instance is only an address
// and a later load can put another image there. Malformed resources are
// never kept: the answer is null with error set, and every look-up reads
// and fails again. The list answered stays valid until the next call of
// this function or of ForgetImageResources.
const std::vector<Resource>* ImageResources(GSResModule instance, std::string& error);

// The first of resources (sorted, as ImageResources answers them) of that
// type and number, in the lowest language; null when there is none.
const Resource* FindInList(const std::vector<Resource>& resources, GSResType type, int32_t id);

// Lets go of what was read for instance: its resource module was closed for
// the last time, as the module does when it is detached.
void ForgetImageResources(GSResModule instance);

// A number that changes whenever a module image may have been loaded or
// unloaded in the process since the last call; none when this cannot be
// seen, and then nothing read from an image is kept. Per target, beside
// ReadModuleImage.
std::optional<uint64_t> LoadedImagesGeneration();

}  // namespace detail
}  // namespace gsroot

#endif

// A compiled resource file as GSRoot reads it from a module (the .res that
// the Linux module carries in its note, the Windows one in its resource
// section), and every resource in it handed on to the reader of its type:
// string lists, dialog layouts, tooltips and icon images.
#include "DGControl.h"
#include "Finding.h"
#include "GSRootControl.h"

#include <tuple>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<gsroot::Resource> resources;
    std::string error;
    if (!gsroot::TryParseResFile(bytes, resources, error)) {
        if (error.empty())
            fuzz::Fatal("a malformed .res file without a message");
        return 0;
    }
    for (size_t i = 0; i < resources.size(); ++i) {
        const gsroot::Resource& resource = resources[i];
        if (i > 0) {
            const gsroot::Resource& before = resources[i - 1];
            if (std::make_tuple(before.type, before.id, before.language) >=
                std::make_tuple(resource.type, resource.id, resource.language))
                fuzz::Fatal("resources not in order or listed twice");
        }
        if (resource.type == FourCC("STRS")) {
            std::vector<std::string> strings;
            gsroot::TrySplitStringList(resource.bytes, strings, error);
        } else if (resource.type == FourCC("GSDG")) {
            dg::ParseDialogLayout(resource.bytes);
        } else if (resource.type == FourCC("GSDH")) {
            dg::ParseTooltips(resource.bytes);
        } else if (resource.type == gsroot::ResType_Icon) {
            dg::DecodeIconImage(resource.bytes);
        }
    }
    return 0;
}

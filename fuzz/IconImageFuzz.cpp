// One icon image (a BITMAPINFOHEADER, its palette, the colour bitmap and the
// mask) as DG decodes it for the pictures of dialogs.
#include "DGControl.h"
#include "Finding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    const std::optional<dg::Image> image = dg::DecodeIconImage(std::vector<uint8_t>(data, data + size), &error);
    if (!image) {
        if (error.empty())
            fuzz::Fatal("a malformed icon image without a message");
        return 0;
    }
    if (image->width < 1 || image->height < 1 || image->rgba.size() != (size_t)image->width * image->height * 4)
        fuzz::Fatal("an image of " + std::to_string(image->width) + "x" + std::to_string(image->height) + " with " +
                    std::to_string(image->rgba.size()) + " bytes of pixels");
    return 0;
}

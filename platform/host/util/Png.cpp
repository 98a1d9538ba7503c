/*
 * Encodes an RGBA image as PNG in memory: stb_image_write hands its output to a callback that
 * appends it to a string.
 */
#include "util/Png.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace host {

namespace {

void AppendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), (size_t)size);
}

}  // namespace

std::string PngBytes(const dg::Image& image)
{
    std::string png;
    // Four bytes a pixel, rows packed without padding.
    if (image.width <= 0 || image.height <= 0 ||
        !stbi_write_png_to_func(AppendBytes, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4))
        return std::string();
    return png;
}

}  // namespace host

// Dialog pictures as PNG files, through stb_image_write.
#ifndef ZARIK_HOST_PNG_H
#define ZARIK_HOST_PNG_H

#include "DGControl.h"

#include <string>

namespace host {

// An image (a dialog's picture) as PNG bytes; empty when it cannot be encoded.
std::string PngBytes(const dg::Image& image);

}  // namespace host

#endif

// Writes Windows icon files (.ico): the program's icon in several sizes, for the exe's
// resources (cmake/hallway.ico).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/icon.h"

namespace pictures {

// One 32-bit image per size, in the order given; at 256 pixels a PNG-compressed one.
std::vector<uint8_t> EncodeIco(const std::vector<IconImage>& images);

}  // namespace pictures

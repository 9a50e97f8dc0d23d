// Reads a Windows bitmap file into packed 24-bit RGB rows, bottom row first.
#pragma once

#include <cstdint>

#include "render/bitmap_decode.h"

// A new image, or null after telling the user why in an "Error" box. The caller
// releases the pixels with FreeLoadedImage.
LoadedImage* LoadBitmapImage(const char* path);

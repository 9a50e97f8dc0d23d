// Reads a Windows bitmap file into packed 24-bit RGB rows, bottom row first.
#pragma once

#include <cstdint>

struct LoadedImage {
    int32_t width;
    int32_t height;
    uint8_t* pixels;  // width * height * 3 bytes, rows bottom-up, no padding
};

// A new image, or null after telling the user why in an "Error" box. The caller
// releases the pixels with FreeLoadedImage.
LoadedImage* LoadBitmapImage(const char* path);

// Releases a loaded image: the pixel buffer first, then the record.
void FreeLoadedImage(LoadedImage* image);

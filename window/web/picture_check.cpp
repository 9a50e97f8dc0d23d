// The page's check of a visitor's bitmap before it is kept (window/web/pictures.js): the
// program's own decoder reads it as every frame would, so a damaged one is refused on
// the page instead of bringing the loader's box on every frame after every reload.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "render/bitmap_decode.h"

// The BitmapFailure of decoding the size bytes at bytes (0: the program reads it).
extern "C" EMSCRIPTEN_KEEPALIVE int web_picture_damage(const uint8_t* bytes, uint32_t size,
                                                       int32_t largestSide) {
    LoadedImage* image = nullptr;
    const BitmapFailure failure = DecodeBitmap(bytes, size, largestSide, &image);
    FreeLoadedImage(image);
    return static_cast<int>(failure);
}

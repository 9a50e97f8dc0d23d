// Feeds arbitrary bytes to the bitmap decoder, from libFuzzer's exact-size buffer, where
// AddressSanitizer sees a read one byte past the file. Besides crashes it stops on a
// broken promise: a result and image that disagree, an image whose buffer is shorter
// than width x height x 3 or whose side is past the caller's limit, or a file that
// decodes otherwise when cut where its headers say the decoder's reach ends (the loader
// reads no further than that).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/bitmap_decode.h"

namespace {

// The caller's limit. The viewer passes its context's texture limit; a small one keeps
// every image a fuzzed header can ask for cheap, and the seeds of giant pictures start
// on both sides of it.
constexpr int32_t kLargestSide = 1024;

void Fail(const char* what) {
    std::fprintf(stderr, "bitmap_fuzzer: %s\n", what);
    std::abort();
}

// Reads every pixel byte, so that a buffer shorter than the image claims is caught here.
uint32_t CheckedSum(const LoadedImage* image) {
    if (image->width <= 0 || image->height <= 0 || !image->pixels) Fail("an empty image");
    const size_t bytes = size_t(image->width) * size_t(image->height) * 3;
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum = sum * 31 + image->pixels[i];
    return sum;
}

// Decodes size bytes; checks that the result and the image agree.
BitmapFailure Decode(const uint8_t* data, size_t size, LoadedImage** image) {
    const BitmapFailure failure = DecodeBitmap(data, size, kLargestSide, image);
    if ((failure == BitmapFailure::None) != (*image != nullptr))
        Fail("the decoder's result and its image disagree");
    if (*image && ((*image)->width > kLargestSide || (*image)->height > kLargestSide))
        Fail("an image past the caller's limit");
    return failure;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadedImage* whole = nullptr;
    const BitmapFailure failure = Decode(data, size, &whole);
    const size_t head = size < kBitmapHeadBytes ? size : kBitmapHeadBytes;
    const BitmapExtent extent = MeasureBitmap(data, head, kLargestSide);
    if (whole && size < extent.needed) Fail("an image from fewer bytes than its headers need");
    if (extent.reach < extent.needed) Fail("a reach short of what the headers need");

    if (extent.reach < size) {
        // A copy of exactly the bytes the loader reads, so a read past them is caught.
        const std::vector<uint8_t> cut(data, data + extent.reach);
        LoadedImage* part = nullptr;
        if (Decode(cut.data(), cut.size(), &part) != failure)
            Fail("the file cut at the decoder's reach decodes otherwise");
        if (whole && (part->width != whole->width || part->height != whole->height ||
                      CheckedSum(part) != CheckedSum(whole)))
            Fail("the file cut at the decoder's reach gives another image");
        FreeLoadedImage(part);
    }
    if (whole) CheckedSum(whole);
    FreeLoadedImage(whole);
    return 0;
}

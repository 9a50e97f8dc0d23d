// Feeds arbitrary bytes to the bitmap loader twice: to the decoder straight from
// libFuzzer's exact-size buffer, where AddressSanitizer sees a read one byte past the
// file, and through a file to LoadBitmapImage, whose kept file buffer would hide such
// a read. Besides crashes it stops on a broken promise: an image whose buffer is shorter
// than width x height x 3, a file load that disagrees with the decoder, or a box that
// is missing, repeated or worded for another failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "render/bitmap_decode.h"
#include "render/bitmap_loader.h"
#include "tests/fuzz/loader_box_stub.h"

namespace {

std::string directory;
std::string path;
bool lastLoadFailed = false;  // the loader shows a path's failure once until it loads

void Fail(const char* what) {
    std::fprintf(stderr, "bitmap_fuzzer: %s\n", what);
    std::abort();
}

void RemoveDirectory() {
    unlink(path.c_str());
    rmdir(directory.c_str());
}

const char* TextOf(BitmapFailure failure) {
    switch (failure) {
        case BitmapFailure::UnknownFormat: return "Unknown DIB file format.";
        case BitmapFailure::ConversionError: return "Image file conversion error.";
        case BitmapFailure::OutOfMemory: return "Out of memory.";
        default: return nullptr;  // the open text, with the path
    }
}

// Reads every pixel byte, so that a buffer shorter than the image claims is caught here.
uint32_t CheckedSum(const LoadedImage* image) {
    if (image->width <= 0 || image->height <= 0 || !image->pixels) Fail("an empty image");
    const size_t bytes = size_t(image->width) * size_t(image->height) * 3;
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum = sum * 31 + image->pixels[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bitmap_fuzzer.XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("no temporary directory");
    directory = pattern;
    path = directory + "/input.bmp";
    std::atexit(RemoveDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadedImage* decoded = nullptr;
    const BitmapFailure failure = DecodeBitmap(data, size, &decoded);
    if ((failure == BitmapFailure::None) != (decoded != nullptr))
        Fail("the decoder's result and its image disagree");

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        Fail("cannot write the input file");
    const int boxesBefore = loader_box_stub::BoxCount();
    LoadedImage* loaded = LoadBitmapImage(path.c_str());
    const int boxes = loader_box_stub::BoxCount() - boxesBefore;

    if (loaded) {
        if (!decoded) Fail("the file loaded where the decoder refused the bytes");
        if (boxes != 0) Fail("a box for a file that loaded");
        if (loaded->width != decoded->width || loaded->height != decoded->height ||
            CheckedSum(loaded) != CheckedSum(decoded))
            Fail("the file's image differs from the decoder's");
        lastLoadFailed = false;
    } else {
        if (decoded) Fail("the file failed where the decoder gave an image");
        if (boxes != (lastLoadFailed ? 0 : 1)) Fail("not exactly one box per failure");
        // An empty file cannot be read as a whole: the open text, whatever the decoder said.
        const char* text = size == 0 ? nullptr : TextOf(failure);
        const std::string expected =
            text ? std::string(text) : "Failed to open DIB file " + path + ".\n";
        if (boxes == 1 && (loader_box_stub::LastText() != expected ||
                           loader_box_stub::LastCaption() != "Error"))
            Fail("the box's text does not match the failure");
        lastLoadFailed = true;
    }
    FreeLoadedImage(loaded);
    FreeLoadedImage(decoded);
    return 0;
}

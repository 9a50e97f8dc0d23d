// Decoding of a bitmap file held in memory into packed 24-bit RGB rows, bottom row
// first. It stands alone, with no file, window or box: any byte buffer can be fed to it.
#pragma once

#include <cstddef>
#include <cstdint>

struct LoadedImage {
    int32_t width;
    int32_t height;
    uint8_t* pixels;  // width * height * 3 bytes, rows bottom-up, no padding
};

// Releases an image of DecodeBitmap's: the pixel buffer first, then the record, both
// with the allocator that made them. Null is allowed. The pixels of one image at a
// time are the loader's kept buffer (render/loader_state.h), which they go back to.
void FreeLoadedImage(LoadedImage* image);

// The ways a decode can fail; each has one fixed text for the user (bitmap_loader.cpp).
enum class BitmapFailure {
    None,
    OpenFailed,       // the file cannot be opened or read as a whole, or is empty
    UnknownFormat,    // not "BM", or a header other than the 12- or 40-byte one
    ConversionError,  // the header or the pixel bits are damaged or unsupported
    OutOfMemory,      // the image the file describes cannot be allocated
    TooLarge,         // wider or taller than the caller can use: no damage, so no text
};

// Decodes the size bytes at bytes. On success *image is a new image (free it with
// FreeLoadedImage); on failure *image is null. Never reads outside [bytes, bytes+size).
// A picture wider or taller than largestSide is turned away from its header, before
// anything is allocated for it.
BitmapFailure DecodeBitmap(const uint8_t* bytes, size_t size, int32_t largestSide,
                           LoadedImage** image);

// The bytes at the start of a file that hold everything MeasureBitmap reads: the file
// header, the longest header DecodeBitmap reads and its colour masks.
constexpr size_t kBitmapHeadBytes = 14 + 40 + 12;

// How far a file reaches, as far as its first bytes tell.
struct BitmapExtent {
    // The bytes DecodeBitmap needs to decode the image these headers describe: a file
    // shorter than this is refused. Once the headers are refused, no more than they.
    uint64_t needed;
    // The most bytes DecodeBitmap reads of such a file: needed, or for a compressed
    // stream, whose length only its end code tells, the longest stream a picture of
    // its size can need.
    uint64_t reach;
};

// Measures the file that begins with the size bytes at bytes (at most kBitmapHeadBytes
// are read), for a decode with the same largestSide. Decoding the first
// min(file size, reach) bytes of a file gives what decoding all of it gives.
BitmapExtent MeasureBitmap(const uint8_t* bytes, size_t size, int32_t largestSide);

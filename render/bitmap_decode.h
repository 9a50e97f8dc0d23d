// Decoding of a whole bitmap file held in memory into a LoadedImage. Kept apart from
// the file reading and the message boxes so that any byte buffer can be fed to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/bitmap_loader.h"

// The ways a load can fail; each has one fixed text for the user (bitmap_loader.cpp).
enum class BitmapFailure {
    None,
    OpenFailed,       // the file cannot be opened or read as a whole, or is empty
    UnknownFormat,    // not "BM", or a header other than the 12- or 40-byte one
    ConversionError,  // the header or the pixel bits are damaged or unsupported
    OutOfMemory,      // the image the file describes cannot be allocated
};

// Decodes the size bytes at bytes. On success *image is a new image (free it with
// FreeLoadedImage); on failure *image is null. Never reads outside [bytes, bytes+size).
BitmapFailure DecodeBitmap(const uint8_t* bytes, size_t size, LoadedImage** image);

// What the picture loader keeps from one load to the next, in one record. The frame
// loads six pictures every frame: a large buffer given back after each load would be
// faulted in again by the next. ResetLoaderState gives what a fresh process has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "window/files/picture_file.h"

// A buffer kept between loads, its contents starting on a cache line.
struct KeptBuffer {
    uint8_t* block = nullptr;  // as allocated
    size_t allocated = 0;
    uint8_t* bytes = nullptr;  // where its contents start, inside block
};

// A buffer that grew past this for an unusually large picture is given back once that
// picture is done with, rather than held for the rest of the run.
constexpr size_t kKeptBytes = size_t(64) << 20;

// Makes buffer hold at least wanted bytes with its byte `lined` on a cache line, its
// first kept bytes unchanged; false when the memory cannot be had.
bool ReserveKeptBuffer(KeptBuffer* buffer, size_t wanted, size_t lined, size_t kept);

// Gives the buffer back when it grew past kKeptBytes.
void TrimKeptBuffer(KeptBuffer* buffer);

// A file short of its headers as the loader saw it last: its stamp, and since when on
// the viewer's clock it has been seen so.
struct ShortFileSeen {
    bool seen = false;
    PictureStamp stamp;
    int64_t since = 0;
};

// A path whose failure has been shown, and the frame of its last failure.
struct ShownFailure {
    std::string path;
    uint64_t lastFailedFrame;
};

struct LoaderState {
    KeptBuffer file;  // the file's bytes
    // The decoded rows, lent to one image at a time (DecodeBitmap); an image decoded
    // while they are lent has pixels of its own.
    KeptBuffer pixels;
    bool pixelsLent = false;
    // Paths whose failure has been shown since their last successful load.
    std::vector<ShownFailure> shownFailures;
    uint64_t frame = 0;  // counted by BeginPictureFrame
    // The files short of their headers being watched, by path, until their next
    // successful load.
    std::vector<std::pair<std::string, ShortFileSeen>> shortFiles;
    // The current context's largest texture width and height (ReadTextureLimit).
    int32_t largestTextureSide = 0;
};

extern LoaderState loaderState;

// Gives back the loader's buffers and forgets what it has seen: the loader as at
// process start. No image of the loader's may be held across it.
void ResetLoaderState();

// Reads a Windows bitmap file into packed 24-bit RGB rows, bottom row first, through
// the decoder (render/bitmap_decode.h), and tells the user when a file is damaged.
#pragma once

#include <cstdint>

#include "render/bitmap_decode.h"
#include "window/files/picture_file.h"

// A new image (free it with FreeLoadedImage), or null: after telling the user why in an
// "Error" box, or silently when the file is not there, not a regular file, being
// written (FileBeingWritten), or a picture wider or taller than largestSide (then
// *tooLarge is set, when given): not damage, only more than the caller can use.
LoadedImage* LoadBitmapImage(const char* path, int32_t largestSide, bool* tooLarge);

// How long after its last change a file that is shorter than its headers say still
// counts as being written: a writer that truncates and then writes keeps changing the
// file far more often than this.
constexpr int64_t kWritingSettleNs = 1000000000;

// True when a load's failure comes from a file caught while being written:
// its size or modification time differ between the open (atOpen) and the end of the
// read (atEnd), or the read ended before the bytes the file held at its open (cutShort:
// a copier that rewrites it in place sets its old time back, and its size is the same
// again by the end), or it is shorter than its headers say (shortOfHeaders) and changed
// less than kWritingSettleNs before now (or later than now, on a clock that disagrees).
bool FileBeingWritten(const PictureStamp& atOpen, const PictureStamp& atEnd, bool cutShort,
                      bool shortOfHeaders, int64_t now);

// Bitmap files of every depth for the loader benchmark, written from one picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BenchBitmap {
    std::string name;  // e.g. "24-bit 1024x1024"
    std::string path;  // where it was written
    int bits;          // bit depth as stored
    bool rle;          // RLE8 or RLE4
};

// Writes a 1024x1024 (size x size) test picture at 1, 4, 8, 16, 24 and 32 bits and as
// RLE8 and RLE4 into dir; gives them in that order.
std::vector<BenchBitmap> WriteBenchBitmaps(const std::string& dir, int size);

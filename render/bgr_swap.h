// The swap of 24-bit rows from the file's blue-green-red order to red-green-blue, in
// the fastest form the running processor offers.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts n pixels of src into dst (3 * n bytes each; they must not overlap). Reads the
// two bytes before src: a row of a file always has its headers before it.
void SwapBgrRow(const uint8_t* src, uint8_t* dst, size_t n);

// One way of converting the leading blocks of a row, the last block first when backward
// (the result is the same): gives how many pixels it did.
using SwapBlocks = size_t (*)(const uint8_t* src, uint8_t* dst, size_t n, bool backward);

struct SwapVariant {
    const char* name;
    SwapBlocks blocks;
    bool supported;  // by the processor running the program
};

// Every variant this build holds, the one SwapBgrRow uses among them; tests run each.
size_t SwapVariants(const SwapVariant** variants);

// Pixels [from, n) one by one: the tail every variant leaves.
void SwapTail(const uint8_t* src, uint8_t* dst, size_t from, size_t n);

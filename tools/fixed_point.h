// The integer arithmetic the pictures are drawn with: Q16 fixed point (65536 is 1.0) and
// colours mixed at 256 times their 0..255 channels. Integers only, so that every picture
// comes out byte for byte the same from any compiler, platform or floating-point unit.
#pragma once

#include <cstdint>

namespace pictures {

constexpr int64_t kOne = 65536;

int64_t Clamp(int64_t v, int64_t lo, int64_t hi);

// Floor division and modulo, well defined for negative operands too.
int64_t FloorDiv(int64_t a, int64_t b);
int64_t Mod(int64_t a, int64_t b);

// Linear interpolation between a and b by w (Q16, 0..kOne).
int64_t Lerp(int64_t a, int64_t b, int64_t w);

// Smooth ramp from 0 at e0 to kOne at e1 (cubic smoothstep, Q16 result).
int64_t SmoothStep(int64_t e0, int64_t e1, int64_t v);

// Integer square root (floor).
int64_t ISqrt(int64_t v);

// Colour channels are held as 0..255 scaled by 256 for headroom while mixing.
struct Colour {
    int64_t r, g, b;
};

Colour Rgb(int r, int g, int b);
Colour Mix(const Colour& a, const Colour& b, int64_t w);
// Multiply by a Q16 factor (kOne leaves the colour unchanged).
Colour Scale(const Colour& c, int64_t f);
Colour Add(const Colour& c, int64_t d);

}  // namespace pictures

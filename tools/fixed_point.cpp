/*
 * Blends and ramps in integers: Mix goes through Lerp, which like Mod rests on FloorDiv and so
 * rounds negative quotients down, whereas Scale and SmoothStep truncate.
 */
#include "tools/fixed_point.h"

namespace pictures {

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // Division truncates towards zero, so -7 / 2 gives -3 and is corrected to -4; Mod(-7, 2) is
    // then 1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
int64_t Mod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

int64_t Lerp(int64_t a, int64_t b, int64_t w) { return a + FloorDiv((b - a) * w, kOne); }

int64_t SmoothStep(int64_t e0, int64_t e1, int64_t v) {
    // Equal edges would divide by zero, so the ramp becomes a step.
    if (e1 == e0) return v < e0 ? 0 : kOne;
    int64_t t = Clamp((v - e0) * kOne / (e1 - e0), 0, kOne);
    return t * t / kOne * (3 * kOne - 2 * t) / kOne;
}

int64_t ISqrt(int64_t v) {
    if (v <= 0) return 0;
    int64_t r = 0;
    int64_t bit = int64_t(1) << 62;
    while (bit > v) bit >>= 2;
    // Settles one binary digit of the root per power of four: for 10, bit 4 makes r 4, then bit 1
    // makes it 3.
    while (bit != 0) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

Colour Rgb(int r, int g, int b) { return {int64_t(r) * 256, int64_t(g) * 256, int64_t(b) * 256}; }

Colour Mix(const Colour& a, const Colour& b, int64_t w) {
    return {Lerp(a.r, b.r, w), Lerp(a.g, b.g, w), Lerp(a.b, b.b, w)};
}

Colour Scale(const Colour& c, int64_t f) {
    return {c.r * f / kOne, c.g * f / kOne, c.b * f / kOne};
}

Colour Add(const Colour& c, int64_t d) { return {c.r + d, c.g + d, c.b + d}; }

}  // namespace pictures

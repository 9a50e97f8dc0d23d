#include "tools/icon.h"

#include "tools/fixed_point.h"

#include <cstddef>

namespace pictures {
namespace {

// Each pixel is the mean of 4 x 4 samples, and the samples that fall outside the
// rounded square make it transparent (straight alpha).
// Unit coordinates are Q16 with y down; the back wall is the rectangle below.
constexpr int64_t kBackLeft = kOne * 34 / 100, kBackRight = kOne * 66 / 100;
constexpr int64_t kBackTop = kOne * 31 / 100, kBackBottom = kOne * 59 / 100;
constexpr int64_t kIconCorner = kOne * 16 / 100, kIconRim = kOne * 5 / 100;

// Distance (Q16) from a point inside the rounded square to its edge; negative outside.
int64_t IconInset(int64_t x, int64_t y) {
    const int64_t ex = x < kOne - x ? x : kOne - x, ey = y < kOne - y ? y : kOne - y;
    const int64_t cx = kIconCorner - ex, cy = kIconCorner - ey;
    if (cx <= 0 || cy <= 0) return ex < ey ? ex : ey;
    return kIconCorner - ISqrt(cx * cx + cy * cy);
}

// The colour of the hallway seen through the point (x, y).
Colour IconScene(int64_t x, int64_t y) {
    if (x >= kBackLeft && x < kBackRight && y >= kBackTop && y < kBackBottom) {
        // The back wall, lit from the lamps above: brighter towards the ceiling.
        return Scale(Rgb(222, 212, 190),
                     kOne - (y - kBackTop) * kOne / (kBackBottom - kBackTop) / 6);
    }
    // Which surface: the side whose edge of the back wall the point is furthest past,
    // relative to the way from that edge to the icon's border. That fraction t is 0 at
    // the back wall and 1 at the border; the depth 1/s grows from 1 at the border.
    const int64_t past[4] = {
        x < kBackLeft ? (kBackLeft - x) * kOne / kBackLeft : -1,                  // left wall
        x >= kBackRight ? (x - kBackRight) * kOne / (kOne - kBackRight) : -1,     // right wall
        y < kBackTop ? (kBackTop - y) * kOne / kBackTop : -1,                     // ceiling
        y >= kBackBottom ? (y - kBackBottom) * kOne / (kOne - kBackBottom) : -1,  // floor
    };
    int side = 0;
    for (int i = 1; i < 4; ++i) {
        if (past[i] > past[side]) side = i;
    }
    const int64_t t = past[side];
    const int64_t backScale = kBackRight - kBackLeft;
    const int64_t scale = backScale + (kOne - backScale) * t / kOne;
    const int64_t depth = kOne * kOne / scale;  // 1.0 at the border, about 3 at the back
    // Across the surface, -1 to 1 between its two edges at this depth.
    const int64_t left = kBackLeft - kBackLeft * t / kOne;
    const int64_t right = kBackRight + (kOne - kBackRight) * t / kOne;
    const int64_t top = kBackTop - kBackTop * t / kOne;
    const int64_t bottom = kBackBottom + (kOne - kBackBottom) * t / kOne;
    const int64_t across = side < 2 ? (2 * (y - top) * kOne / (bottom - top) - kOne)
                                    : (2 * (x - left) * kOne / (right - left) - kOne);
    // Lines drawn at fixed depths get thinner with distance, as on screen.
    const int64_t line = kOne * 6 / 100 * depth / kOne;
    Colour c;
    if (side == 0) {
        c = Rgb(196, 186, 166);  // plaster, in the lamps' side light
    } else if (side == 1) {
        // Wood panelling with upright boards, and the opening in the wall.
        const bool opening =
            depth > kOne * 16 / 10 && depth < kOne * 23 / 10 && across > -kOne * 45 / 100;
        if (opening) return Rgb(26, 28, 38);
        c = Mod(depth, kOne * 3 / 10) < line / 2 ? Rgb(92, 60, 36) : Rgb(176, 122, 72);
    } else if (side == 2) {
        // The ceiling between two rows of glowing lamp panels.
        const int64_t along = Mod(depth, kOne * 8 / 10);
        const bool lamp = (across < 0 ? -across : across) < kOne * 55 / 100 && along > line &&
                          along < kOne * 8 / 10 - line;
        c = lamp ? Rgb(255, 249, 228) : Rgb(104, 104, 110);
    } else {
        // Floor tiles: grout across at fixed depths and along at fixed fractions.
        const int64_t a = Mod(across + kOne, kOne * 2 / 3);
        const bool grout =
            Mod(depth, kOne / 2) < line / 2 || a < line / 3 || a > kOne * 2 / 3 - line / 3;
        c = grout ? Rgb(92, 88, 82) : Rgb(178, 170, 158);
    }
    // Further away is darker: the lamps light the near part best.
    return Scale(c, Clamp(kOne * 112 / 100 - depth * 14 / 100, kOne / 2, kOne));
}

}  // namespace

IconImage MakeIcon(int size) {
    IconImage img{size, std::vector<uint8_t>(size_t(size) * size * 4)};
    constexpr int kSub = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Colour sum{0, 0, 0};
            int64_t covered = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const int64_t x =
                        (int64_t(px) * kSub * 2 + sx * 2 + 1) * kOne / (int64_t(size) * kSub * 2);
                    const int64_t y =
                        (int64_t(py) * kSub * 2 + sy * 2 + 1) * kOne / (int64_t(size) * kSub * 2);
                    const int64_t inset = IconInset(x, y);
                    if (inset < 0) continue;
                    const Colour c = inset < kIconRim ? Rgb(48, 40, 36) : IconScene(x, y);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    ++covered;
                }
            }
            uint8_t* p = &img.rgba[(size_t(py) * size + size_t(px)) * 4];
            if (covered > 0) {
                p[0] = uint8_t(Clamp((sum.r / covered + 128) / 256, 0, 255));
                p[1] = uint8_t(Clamp((sum.g / covered + 128) / 256, 0, 255));
                p[2] = uint8_t(Clamp((sum.b / covered + 128) / 256, 0, 255));
            }
            p[3] = uint8_t(covered * 255 / (kSub * kSub));
        }
    }
    return img;
}

}  // namespace pictures

// make_pictures OUTDIR [SIZE]: writes the hallway's five bitmaps (floor tiles, plaster
// wall, wood-panelled right wall, ceiling lamp panel off and lit).
// make_pictures --icon FILE.ico: writes the program's icon for Windows (cmake/hallway.ico).
// make_pictures --icon FILE.png SIZE: writes it as one PNG of SIZE x SIZE pixels, as
// desktops on Linux take it (the build makes them for the packages).
//
// Every value is computed with integer arithmetic only, so the files come out
// byte for byte the same from any compiler, platform or floating-point unit,
// and pic/ can be regenerated and compared with cmp.
//
// Fixed-point conventions: "Q16" means 65536 is 1.0. Noise returns 0..65535.
// Image row 0 is the bottom row, which becomes texture row t = 0.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bmp_writer.h"
#include "tools/png_writer.h"

namespace {

// Every picture is kSize x kSize, a power of two from 16 to 1024. 128 as shipped: six
// uploads a frame into internal format 3 cost Mesa a conversion per texel, and at 256
// they alone cost more than a third of the cached frame (bench/README.md). The
// benchmarks make the other sizes with the optional SIZE argument.
int kSize = 128;
constexpr int64_t kOne = 65536;

// ---------------------------------------------------------------- numbers

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Floor division and modulo, well defined for negative operands too.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
int64_t Mod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Linear interpolation between a and b by w (Q16, 0..kOne).
int64_t Lerp(int64_t a, int64_t b, int64_t w) { return a + FloorDiv((b - a) * w, kOne); }

// Smooth ramp from 0 at e0 to kOne at e1 (cubic smoothstep, Q16 result).
int64_t SmoothStep(int64_t e0, int64_t e1, int64_t v) {
    if (e1 == e0) return v < e0 ? 0 : kOne;
    int64_t t = Clamp((v - e0) * kOne / (e1 - e0), 0, kOne);
    return t * t / kOne * (3 * kOne - 2 * t) / kOne;
}

// Integer square root (floor).
int64_t ISqrt(int64_t v) {
    if (v <= 0) return 0;
    int64_t r = 0;
    int64_t bit = int64_t(1) << 62;
    while (bit > v) bit >>= 2;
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

// Hash of three integers: a well-mixed 32-bit value, our only source of chance.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u;
    h ^= b * 0x85EBCA77u + (h << 6) + (h >> 2);
    h ^= c * 0xC2B2AE3Du + (h << 6) + (h >> 2);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Hash as a Q16 value in 0..65535.
int64_t Hash16(uint32_t a, uint32_t b, uint32_t c) { return Hash(a, b, c) >> 16; }

// Quintic fade 6t^5 - 15t^4 + 10t^3 on Q16; keeps value noise free of
// creases at the lattice lines.
int64_t Fade(int64_t t) {
    int64_t t2 = t * t / kOne;
    int64_t t3 = t2 * t / kOne;
    return t3 * (6 * t2 - 15 * t + 10 * kOne) / kOne;
}

// Value noise on a lattice that wraps every periodX by periodY cells, so the
// picture tiles seamlessly. x, y are Q16 cell coordinates.
int64_t ValueNoise(int64_t x, int64_t y, int periodX, int periodY, uint32_t seed) {
    int64_t ix = FloorDiv(x, kOne), iy = FloorDiv(y, kOne);
    int64_t fx = Fade(x - ix * kOne), fy = Fade(y - iy * kOne);
    uint32_t x0 = uint32_t(Mod(ix, periodX)), x1 = uint32_t(Mod(ix + 1, periodX));
    uint32_t y0 = uint32_t(Mod(iy, periodY)), y1 = uint32_t(Mod(iy + 1, periodY));
    int64_t a = Lerp(Hash16(x0, y0, seed), Hash16(x1, y0, seed), fx);
    int64_t b = Lerp(Hash16(x0, y1, seed), Hash16(x1, y1, seed), fx);
    return Lerp(a, b, fy);
}

// Fractal sum of value noise over the whole picture. px, py are Q16 pixel
// coordinates; the base octave has cellsX by cellsY cells across the picture
// and each further octave doubles them. gain (Q16) scales each octave.
int64_t Fbm(int64_t px, int64_t py, int cellsX, int cellsY, int octaves, int64_t gain,
            uint32_t seed) {
    int64_t sum = 0, norm = 0, amp = kOne;
    for (int o = 0; o < octaves; ++o) {
        int64_t v = ValueNoise(FloorDiv(px * cellsX, kSize), FloorDiv(py * cellsY, kSize), cellsX,
                               cellsY, seed + uint32_t(o) * 1013u);
        sum += v * amp;
        norm += amp;
        amp = amp * gain / kOne;
        cellsX *= 2;
        cellsY *= 2;
    }
    return sum / norm;
}

// Q16 coordinate of a pixel's centre.
int64_t Centre(int i) { return int64_t(i) * kOne + kOne / 2; }

// ---------------------------------------------------------------- colours

// Colour channels are held as 0..255 scaled by 256 for headroom while mixing.
struct Colour {
    int64_t r, g, b;
};

Colour Rgb(int r, int g, int b) { return {int64_t(r) * 256, int64_t(g) * 256, int64_t(b) * 256}; }

Colour Mix(const Colour& a, const Colour& b, int64_t w) {
    return {Lerp(a.r, b.r, w), Lerp(a.g, b.g, w), Lerp(a.b, b.b, w)};
}

// Multiply by a Q16 factor (kOne leaves the colour unchanged).
Colour Scale(const Colour& c, int64_t f) {
    return {c.r * f / kOne, c.g * f / kOne, c.b * f / kOne};
}

Colour Add(const Colour& c, int64_t d) { return {c.r + d, c.g + d, c.b + d}; }

struct Image {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(kSize) * kSize * 3);

    void Set(int x, int y, const Colour& c) {
        uint8_t* p = &rgb[(size_t(y) * kSize + size_t(x)) * 3];
        p[0] = uint8_t(Clamp((c.r + 128) / 256, 0, 255));
        p[1] = uint8_t(Clamp((c.g + 128) / 256, 0, 255));
        p[2] = uint8_t(Clamp((c.b + 128) / 256, 0, 255));
    }
};

// ---------------------------------------------------------------- floor

// Limestone floor tiles, 4 by 4 per picture. The floor shows the picture one
// and a half times per quad, so the quad edges fall on the picture's middle
// lines: grout runs there and along the borders, hiding the seams.
//
// On the floor the picture is squeezed twentyfold across the hallway (s), so
// whatever changes along s is drawn a fraction of a pixel wide and flickers
// under nearest-texel sampling. Changes along s are therefore kept soft and
// faint; the grout lines across the hallway (constant t) carry the pattern.
Image MakeFloor() {
    Image img;
    constexpr int kTiles = 4;
    const int kTile = kSize / kTiles;
    const int64_t kHalf = kTile * kOne / 2;
    const int64_t groutHalfS = 3 * kOne, groutHalfT = 3 * kOne;  // half-widths
    const int64_t bevel = 3 * kOne;
    const Colour stoneLight = Rgb(190, 184, 172), stoneDark = Rgb(154, 147, 136);
    const Colour grout = Rgb(96, 91, 84);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int tx = x / kTile, ty = y / kTile;
            const int64_t lx = Centre(x % kTile), ly = Centre(y % kTile);
            // Distance into the tile face from its nearest edge, per axis
            // (negative in the grout).
            const int64_t inS = (lx < kHalf ? lx : kTile * kOne - lx) - groutHalfS;
            const int64_t inT = (ly < kHalf ? ly : kTile * kOne - ly) - groutHalfT;

            // The stone: soft clouds, a few faint veins; every tile cut from its
            // own part of the slab, with its own tone.
            const uint32_t tileSeed = Hash(uint32_t(tx), uint32_t(ty), 11u);
            const int64_t cloud =
                Fbm(Centre(x), Centre(y), 2, 4, 4, kOne / 2, 101u + tileSeed % 5u);
            const int64_t warp = Fbm(Centre(x), Centre(y), 2, 2, 2, kOne / 2, 202u);
            const int64_t veins =
                Fbm(Centre(x) + (warp - kOne / 2) * 128, Centre(y), 2, 4, 3, kOne / 2, 303u);
            const int64_t vein = SmoothStep(34000, 38000, veins) - SmoothStep(38000, 42000, veins);
            Colour c =
                Mix(stoneDark, stoneLight, Clamp(kOne / 2 + (cloud - kOne / 2) * 2, 0, kOne));
            c = Add(c, vein * 8 * 256 / kOne);
            c = Scale(c, kOne + (int64_t(tileSeed >> 16) - 32768) / 16);

            // Eased edges: lit along the upper edge, shaded along the lower one.
            if (inT >= 0 && inT < bevel && inT <= inS) {
                const int64_t depth = kOne - inT * kOne / bevel;
                const int64_t side = ly < kHalf ? -1 : 1;
                c = Add(c, side * depth * 12 * 256 / kOne);
            }
            if (inS >= 0 && inS < bevel && inS < inT) {
                const int64_t depth = kOne - inS * kOne / bevel;
                c = Scale(c, kOne - depth / 20);
            }
            if (inS < 0 || inT < 0) {
                const int64_t g = Fbm(Centre(x), Centre(y), 8, 16, 2, kOne / 2, 404u);
                const Colour groutColour = Add(grout, (g - kOne / 2) * 10 * 256 / kOne);
                if (inT < 0) {
                    c = groutColour;
                } else {
                    c = Mix(c, groutColour, kOne * 35 / 100);
                }
            }
            img.Set(x, y, c);
        }
    }
    return img;
}

// ---------------------------------------------------------------- walls

// Painted plaster for the back wall and the left wall. The back wall shows it
// once over 2.2 by 2.4 units; the left wall once per 2-long, 0.1-high strip,
// 24 strips on top of each other, so whatever changes from bottom to top is
// repeated every 0.1 units up that wall as a horizontal streak. Hence plain
// plaster (brick courses would become dense stripes there), its broad
// shading running up and down the wall like brush-work, and only faint
// detail that changes with height.
Image MakeWall() {
    Image img;
    const Colour paintDark = Rgb(204, 192, 170), paintLight = Rgb(226, 217, 199);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int64_t px = Centre(x), py = Centre(y);
            // Broad, upright clouds of a slightly uneven coat.
            const int64_t wx = Fbm(px, py, 2, 2, 3, kOne / 2, 502u) - kOne / 2;
            const int64_t cloud = Fbm(px + wx * 96, py, 3, 1, 5, kOne * 55 / 100, 501u);
            // Trowel marks: a warped noise sharpened into soft ridges, faint.
            const int64_t wy = Fbm(px, py, 2, 2, 3, kOne / 2, 503u) - kOne / 2;
            const int64_t stroke = Fbm(px + wx * 160, py + wy * 160, 4, 6, 3, kOne / 2, 504u);
            int64_t ridge = stroke - kOne / 2;
            ridge = Clamp(kOne - (ridge < 0 ? -ridge : ridge) * 4, 0, kOne);
            ridge = ridge * ridge / kOne;
            // Mottling in every direction, and the sand of the finish.
            const int64_t mottle = Fbm(px, py, 4, 4, 4, kOne / 2, 506u) - kOne / 2;
            const int64_t sand = Fbm(px, py, 64, 64, 1, kOne, 505u) - kOne / 2;

            Colour c =
                Mix(paintDark, paintLight, Clamp(kOne / 2 + (cloud - kOne / 2) * 2, 0, kOne));
            c = Add(c, mottle * 8 * 256 / kOne);
            c = Add(c, ridge * 4 * 256 / kOne - 2 * 256);
            c = Add(c, sand * 2 * 256 / kOne);
            img.Set(x, y, c);
        }
    }
    return img;
}

// Wood panelling of upright tongue-and-groove boards for the right wall. Each
// 2-long, 0.1-high strip of the wall shows the picture once (five times each
// way on the lower inner face), with strips stacked up the wall. Boards,
// grooves and grain all run up the picture, so the stacked strips join into
// continuous boards and the five-fold copy still reads as narrow boards.
// Nothing crosses the boards: rails or knots would repeat every strip.
Image MakeRightWall() {
    Image img;
    constexpr int kBoards = 8;
    const int kBoard = kSize / kBoards;
    const Colour earlyWood = Rgb(196, 142, 88), lateWood = Rgb(148, 96, 54);
    const Colour groove = Rgb(70, 44, 26);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int board = x / kBoard;
            const int lx = x % kBoard;
            const uint32_t boardSeed = Hash(uint32_t(board), 7u, 31u);
            const int64_t px = Centre(x), py = Centre(y);
            // Grain: growth rings cut lengthwise; a noise field, fine across and
            // slow along the board, folded into bands of early and late wood.
            const int64_t drift = Fbm(px, py, 2, 1, 2, kOne / 2, 601u + boardSeed % 13u) - kOne / 2;
            const int64_t field = Fbm(px + drift * 20 + int64_t(boardSeed % 97u) * kOne, py, 24, 1,
                                      4, kOne / 2, 602u + boardSeed % 11u);
            int64_t rings = Mod(field * 5, kOne);                       // sawtooth
            rings = rings < kOne / 2 ? rings * 2 : (kOne - rings) * 2;  // triangle 0..1
            rings = SmoothStep(kOne * 30 / 100, kOne * 95 / 100, rings);
            const int64_t streak = Fbm(px, py, 64, 2, 2, kOne / 2, 603u) - kOne / 2;

            Colour c = Mix(earlyWood, lateWood, rings * 55 / 100);
            c = Add(c, streak * 10 * 256 / kOne);
            // Each board from another plank: its own tone.
            c = Scale(c, kOne + (int64_t(boardSeed >> 16) - 32768) / 5);

            // The groove between boards: a dark slot with a lit bevel on the left
            // and a shaded one on the right.
            if (lx == 0 || lx == 1) {
                c = Mix(c, groove, lx == 0 ? kOne * 85 / 100 : kOne * 65 / 100);
            } else if (lx == 2) {
                c = Add(c, 14 * 256);
            } else if (lx == kBoard - 1) {
                c = Scale(c, kOne * 80 / 100);
            } else if (lx == kBoard - 2) {
                c = Scale(c, kOne * 92 / 100);
            }
            img.Set(x, y, c);
        }
    }
    return img;
}

// ---------------------------------------------------------------- lamps

// A ceiling lamp panel: an aluminium frame round a frosted diffuser with
// three tubes behind it, running the length of the panel. Each panel shows
// the picture once over 2.2 units across the hallway (s) by 5 units along it
// (t), so the layout is worked out in those units and the frame comes out
// equally wide on all four sides on the ceiling. The four panels meet edge to
// edge; the outermost pixels draw the joint between them.
constexpr int64_t kPanelAcross = kOne * 22 / 10;  // Q16 world units
constexpr int64_t kPanelAlong = kOne * 5;

struct LampLayout {
    int64_t edge;   // distance to the nearest panel edge, Q16 world units
    int64_t inset;  // signed distance into the diffuser (negative outside)
    int64_t glow;   // light of the tubes through the diffuser, Q16
    bool joint;     // outermost pixel: the joint between panels
};

LampLayout LayOutLamp(int x, int y) {
    const int64_t u = Centre(x) * kPanelAcross / (kSize * kOne);
    const int64_t v = Centre(y) * kPanelAlong / (kSize * kOne);
    LampLayout l{};
    const int64_t eu = u < kPanelAcross - u ? u : kPanelAcross - u;
    const int64_t ev = v < kPanelAlong - v ? v : kPanelAlong - v;
    l.edge = eu < ev ? eu : ev;
    l.joint = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
    // The diffuser: a rectangle with rounded corners inside the frame.
    const int64_t frame = kOne * 9 / 100, radius = kOne * 12 / 100;
    const int64_t cu = eu - frame - radius, cv = ev - frame - radius;  // > 0 inside
    if (cu >= 0 || cv >= 0) {
        l.inset = (cu < cv ? cu : cv) + radius;
    } else {
        l.inset = radius - ISqrt(cu * cu + cv * cv);
    }
    // Three tubes along the panel, each a soft line of light seen through the
    // frosting: a broad halo and a narrower core, each falling off as
    // 1 / (1 + (d / w)^2) with the distance d from the tube.
    const int64_t tubeEnd = kOne * 35 / 100;
    const int64_t halo = kOne * 14 / 100, core = kOne * 5 / 100;
    for (int i = 1; i <= 3; ++i) {
        const int64_t tu = kPanelAcross * i / 4;
        const int64_t du = u - tu, dv = v - Clamp(v, tubeEnd, kPanelAlong - tubeEnd);
        const int64_t d = ISqrt(du * du + dv * dv);
        const int64_t rh = d * kOne / halo, rc = d * kOne / core;
        l.glow += kOne * kOne / (kOne + rh * rh / kOne) / 2;
        l.glow += kOne * kOne / (kOne + rc * rc / kOne) / 2;
    }
    return l;
}

// The frame: brushed aluminium bars with a rounded profile; shared by day
// and night.
Colour FrameColour(const LampLayout& l, int x, int y, const Colour& metal) {
    const int64_t brushed = Fbm(Centre(x), Centre(y), 32, 4, 2, kOne / 2, 701u) - kOne / 2;
    Colour c = Add(metal, brushed * 6 * 256 / kOne);
    // Rounded profile: brighter towards the middle of the frame bar.
    const int64_t bar = kOne * 9 / 100;
    const int64_t mid = l.edge - bar / 2;
    const int64_t off = (mid < 0 ? -mid : mid) * kOne / (bar / 2);
    c = Scale(c, kOne - off * off / kOne / 8);
    if (l.joint) c = Scale(c, kOne * 55 / 100);
    return c;
}

Image MakeLamp(bool lit) {
    Image img;
    // Switched off, the diffuser is darker than its frame; lit, it outshines
    // the frame, and the tubes glow brighter still. With the lights on the
    // hallway's lighting dims the whole panel, so the lit picture keeps its
    // diffuser near full white for the glow to read.
    const Colour metalDay = Rgb(204, 203, 200), metalNight = Rgb(168, 166, 162);
    const Colour diffuserDay = Rgb(160, 161, 162), diffuserNight = Rgb(212, 203, 186);
    const Colour tubeNight = Rgb(255, 254, 250), lipShadow = Rgb(84, 84, 86);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const LampLayout l = LayOutLamp(x, y);
            const int64_t frost = Fbm(Centre(x), Centre(y), 4, 2, 3, kOne / 2, 702u) - kOne / 2;
            Colour c;
            if (l.inset >= 0) {
                // Darker towards the frame, where less light reaches the frosting.
                const int64_t open = SmoothStep(0, kOne * 30 / 100, l.inset);
                if (lit) {
                    const int64_t glow = Clamp(l.glow, 0, kOne);
                    c = Mix(diffuserNight, tubeNight, glow);
                    c = Scale(c, kOne * 86 / 100 + open * 14 / 100);
                    c = Add(c, frost * 3 * 256 / kOne);
                } else {
                    // Switched off: only the tubes' faint shadows show through.
                    c = Add(diffuserDay, -(l.glow * 8 * 256 / kOne));
                    c = Scale(c, kOne * 90 / 100 + open * 10 / 100);
                    c = Add(c, frost * 4 * 256 / kOne);
                }
                // A thin shadow where the diffuser meets the frame.
                const int64_t rim = kOne - SmoothStep(0, kOne * 2 / 100, l.inset);
                c = Mix(c, Mix(c, lipShadow, kOne / 2), rim);
            } else {
                c = FrameColour(l, x, y, lit ? metalNight : metalDay);
                if (lit) {
                    // Light from the diffuser spills onto the inner edge of the frame.
                    const int64_t spill = SmoothStep(kOne * -4 / 100, 0, l.inset);
                    c = Mix(c, diffuserNight, spill * 40 / 100);
                }
            }
            img.Set(x, y, c);
        }
    }
    return img;
}

Image MakeLampDay() { return MakeLamp(false); }
Image MakeLampNight() { return MakeLamp(true); }

// ---------------------------------------------------------------- icon

// The program's icon: the hallway at night seen from its open end, in one-point
// perspective, on a rounded square. Each pixel is the mean of 4 x 4 samples, and the
// samples that fall outside the rounded square make it transparent (straight alpha).
// Unit coordinates are Q16 with y down; the back wall is the rectangle below.
constexpr int64_t kBackLeft = kOne * 34 / 100, kBackRight = kOne * 66 / 100;
constexpr int64_t kBackTop = kOne * 31 / 100, kBackBottom = kOne * 59 / 100;
constexpr int64_t kIconCorner = kOne * 16 / 100, kIconRim = kOne * 5 / 100;

struct IconImage {
    int size;
    std::vector<uint8_t> rgba;  // rows from the top
};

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

// ---------------------------------------------------------------- output

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Uncompressed 24-bit BMP with a 40-byte info header; the image's row 0 is its bottom.
std::vector<uint8_t> EncodeBmp(const Image& img) {
    bmp_writer::Bitmap bitmap;
    bitmap.width = kSize;
    bitmap.height = kSize;
    bitmap.pixels.resize(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y) {
        const uint8_t* row = &img.rgb[size_t(y) * kSize * 3];
        for (int x = 0; x < kSize; ++x)
            bitmap.pixels[size_t(kSize - 1 - y) * kSize + x] =
                uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
    }
    return bmp_writer::Build(bitmap);
}

// Windows icon file with one 32-bit image per size: the directory, then each image as
// a 40-byte info header of twice its height (colour and mask), its BGRA rows from the
// bottom up, and the 1-bit transparency mask that renderers without alpha use.
std::vector<uint8_t> EncodeIco(const std::vector<IconImage>& images) {
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // an icon
    Put16(out, uint16_t(images.size()));
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    std::vector<uint8_t> bodies;
    for (const IconImage& img : images) {
        const uint32_t n = uint32_t(img.size);
        const uint32_t maskRow = (n + 31) / 32 * 4;
        const uint32_t bytes = 40 + n * n * 4 + maskRow * n;
        out.push_back(uint8_t(n & 0xFF));  // 256 is written as 0
        out.push_back(uint8_t(n & 0xFF));
        out.push_back(0);  // no palette
        out.push_back(0);
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits per pixel
        Put32(out, bytes);
        Put32(out, offset);
        offset += bytes;

        Put32(bodies, 40);
        Put32(bodies, n);
        Put32(bodies, 2 * n);
        Put16(bodies, 1);
        Put16(bodies, 32);
        Put32(bodies, 0);  // no compression
        Put32(bodies, n * n * 4 + maskRow * n);
        for (int i = 0; i < 4; ++i) Put32(bodies, 0);
        for (uint32_t y = n; y-- > 0;) {
            for (uint32_t x = 0; x < n; ++x) {
                const uint8_t* p = &img.rgba[(size_t(y) * n + x) * 4];
                bodies.push_back(p[2]);
                bodies.push_back(p[1]);
                bodies.push_back(p[0]);
                bodies.push_back(p[3]);
            }
        }
        for (uint32_t y = n; y-- > 0;) {
            std::vector<uint8_t> row(maskRow, 0);
            for (uint32_t x = 0; x < n; ++x) {
                if (img.rgba[(size_t(y) * n + x) * 4 + 3] == 0)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
            bodies.insert(bodies.end(), row.begin(), row.end());
        }
    }
    out.insert(out.end(), bodies.begin(), bodies.end());
    return out;
}

std::vector<uint8_t> EncodeIconPng(const IconImage& img) {
    return png_writer::Encode(img.size, img.size, img.rgba);
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const bool ok = bmp_writer::WriteFile(path, bytes);
    if (!ok) std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icon" && EndsWith(argv[2], ".ico")) {
        // The sizes a desktop asks for from Windows XP on: lists, the desktop, large views.
        return WriteFile(argv[2], EncodeIco({MakeIcon(16), MakeIcon(32), MakeIcon(48)})) ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--icon" && EndsWith(argv[2], ".png")) {
        const int size = std::atoi(argv[3]);
        if (size >= 16 && size <= 1024)
            return WriteFile(argv[2], EncodeIconPng(MakeIcon(size))) ? 0 : 1;
    }
    if (argc == 3) kSize = std::atoi(argv[2]);
    if ((argc != 2 && argc != 3) || kSize < 16 || kSize > 1024 || (kSize & (kSize - 1))) {
        std::fprintf(stderr,
                     "usage: make_pictures OUTDIR [SIZE]\n       make_pictures --icon FILE.ico\n"
                     "       make_pictures --icon FILE.png SIZE\n");
        return 2;
    }
    std::string dir = argv[1];
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    struct Output {
        const char* name;
        Image (*make)();
    };
    const Output outputs[] = {
        {"try.bmp", MakeFloor},
        {"wall.bmp", MakeWall},
        {"rightwall.bmp", MakeRightWall},
        {"ceilinglampday.bmp", MakeLampDay},
        {"ceilinglampnight.bmp", MakeLampNight},
    };
    for (const Output& o : outputs) {
        if (!WriteFile(dir + o.name, EncodeBmp(o.make()))) return 1;
    }
    return 0;
}

#include "tools/textures.h"

#include "tools/bmp_writer.h"
#include "tools/fixed_point.h"

namespace pictures {
namespace {

// ---------------------------------------------------------------- noise
// Noise returns 0..65535 (Q16 below 1.0).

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
int64_t Fbm(int side, int64_t px, int64_t py, int cellsX, int cellsY, int octaves, int64_t gain,
            uint32_t seed) {
    int64_t sum = 0, norm = 0, amp = kOne;
    for (int o = 0; o < octaves; ++o) {
        int64_t v = ValueNoise(FloorDiv(px * cellsX, side), FloorDiv(py * cellsY, side), cellsX,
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

void Set(Texture& img, int x, int y, const Colour& c) {
    uint8_t* p = &img.rgb[(size_t(y) * img.side + size_t(x)) * 3];
    p[0] = uint8_t(Clamp((c.r + 128) / 256, 0, 255));
    p[1] = uint8_t(Clamp((c.g + 128) / 256, 0, 255));
    p[2] = uint8_t(Clamp((c.b + 128) / 256, 0, 255));
}

}  // namespace

// ---------------------------------------------------------------- floor

// Limestone floor tiles, 4 by 4 per picture. The floor shows the picture one
// and a half times per quad, so the quad edges fall on the picture's middle
// lines: grout runs there and along the borders, hiding the seams.
//
// On the floor the picture is squeezed twentyfold across the hallway (s), so
// whatever changes along s is drawn a fraction of a pixel wide and flickers
// under nearest-texel sampling. Changes along s are therefore kept soft and
// faint; the grout lines across the hallway (constant t) carry the pattern.
Texture MakeFloor(int side) {
    Texture img(side);
    constexpr int kTiles = 4;
    const int tile = side / kTiles;
    const int64_t half = tile * kOne / 2;
    const int64_t groutHalfS = 3 * kOne, groutHalfT = 3 * kOne;  // half-widths
    const int64_t bevel = 3 * kOne;
    const Colour stoneLight = Rgb(190, 184, 172), stoneDark = Rgb(154, 147, 136);
    const Colour grout = Rgb(96, 91, 84);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int tx = x / tile, ty = y / tile;
            const int64_t lx = Centre(x % tile), ly = Centre(y % tile);
            // Distance into the tile face from its nearest edge, per axis
            // (negative in the grout).
            const int64_t inS = (lx < half ? lx : tile * kOne - lx) - groutHalfS;
            const int64_t inT = (ly < half ? ly : tile * kOne - ly) - groutHalfT;

            // The stone: soft clouds, a few faint veins; every tile cut from its
            // own part of the slab, with its own tone.
            const uint32_t tileSeed = Hash(uint32_t(tx), uint32_t(ty), 11u);
            const int64_t cloud =
                Fbm(side, Centre(x), Centre(y), 2, 4, 4, kOne / 2, 101u + tileSeed % 5u);
            const int64_t warp = Fbm(side, Centre(x), Centre(y), 2, 2, 2, kOne / 2, 202u);
            const int64_t veins =
                Fbm(side, Centre(x) + (warp - kOne / 2) * 128, Centre(y), 2, 4, 3, kOne / 2, 303u);
            const int64_t vein = SmoothStep(34000, 38000, veins) - SmoothStep(38000, 42000, veins);
            Colour c =
                Mix(stoneDark, stoneLight, Clamp(kOne / 2 + (cloud - kOne / 2) * 2, 0, kOne));
            c = Add(c, vein * 8 * 256 / kOne);
            c = Scale(c, kOne + (int64_t(tileSeed >> 16) - 32768) / 16);

            // Eased edges: lit along the upper edge, shaded along the lower one.
            if (inT >= 0 && inT < bevel && inT <= inS) {
                const int64_t depth = kOne - inT * kOne / bevel;
                const int64_t sign = ly < half ? -1 : 1;
                c = Add(c, sign * depth * 12 * 256 / kOne);
            }
            if (inS >= 0 && inS < bevel && inS < inT) {
                const int64_t depth = kOne - inS * kOne / bevel;
                c = Scale(c, kOne - depth / 20);
            }
            if (inS < 0 || inT < 0) {
                const int64_t g = Fbm(side, Centre(x), Centre(y), 8, 16, 2, kOne / 2, 404u);
                const Colour groutColour = Add(grout, (g - kOne / 2) * 10 * 256 / kOne);
                if (inT < 0) {
                    c = groutColour;
                } else {
                    c = Mix(c, groutColour, kOne * 35 / 100);
                }
            }
            Set(img, x, y, c);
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
Texture MakeWall(int side) {
    Texture img(side);
    const Colour paintDark = Rgb(204, 192, 170), paintLight = Rgb(226, 217, 199);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int64_t px = Centre(x), py = Centre(y);
            // Broad, upright clouds of a slightly uneven coat.
            const int64_t wx = Fbm(side, px, py, 2, 2, 3, kOne / 2, 502u) - kOne / 2;
            const int64_t cloud = Fbm(side, px + wx * 96, py, 3, 1, 5, kOne * 55 / 100, 501u);
            // Trowel marks: a warped noise sharpened into soft ridges, faint.
            const int64_t wy = Fbm(side, px, py, 2, 2, 3, kOne / 2, 503u) - kOne / 2;
            const int64_t stroke = Fbm(side, px + wx * 160, py + wy * 160, 4, 6, 3, kOne / 2, 504u);
            int64_t ridge = stroke - kOne / 2;
            ridge = Clamp(kOne - (ridge < 0 ? -ridge : ridge) * 4, 0, kOne);
            ridge = ridge * ridge / kOne;
            // Mottling in every direction, and the sand of the finish.
            const int64_t mottle = Fbm(side, px, py, 4, 4, 4, kOne / 2, 506u) - kOne / 2;
            const int64_t sand = Fbm(side, px, py, 64, 64, 1, kOne, 505u) - kOne / 2;

            Colour c =
                Mix(paintDark, paintLight, Clamp(kOne / 2 + (cloud - kOne / 2) * 2, 0, kOne));
            c = Add(c, mottle * 8 * 256 / kOne);
            c = Add(c, ridge * 4 * 256 / kOne - 2 * 256);
            c = Add(c, sand * 2 * 256 / kOne);
            Set(img, x, y, c);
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
Texture MakeRightWall(int side) {
    Texture img(side);
    constexpr int kBoards = 8;
    const int boardWidth = side / kBoards;
    const Colour earlyWood = Rgb(196, 142, 88), lateWood = Rgb(148, 96, 54);
    const Colour groove = Rgb(70, 44, 26);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int board = x / boardWidth;
            const int lx = x % boardWidth;
            const uint32_t boardSeed = Hash(uint32_t(board), 7u, 31u);
            const int64_t px = Centre(x), py = Centre(y);
            // Grain: growth rings cut lengthwise; a noise field, fine across and
            // slow along the board, folded into bands of early and late wood.
            const int64_t drift =
                Fbm(side, px, py, 2, 1, 2, kOne / 2, 601u + boardSeed % 13u) - kOne / 2;
            const int64_t field = Fbm(side, px + drift * 20 + int64_t(boardSeed % 97u) * kOne, py,
                                      24, 1, 4, kOne / 2, 602u + boardSeed % 11u);
            int64_t rings = Mod(field * 5, kOne);                       // sawtooth
            rings = rings < kOne / 2 ? rings * 2 : (kOne - rings) * 2;  // triangle 0..1
            rings = SmoothStep(kOne * 30 / 100, kOne * 95 / 100, rings);
            const int64_t streak = Fbm(side, px, py, 64, 2, 2, kOne / 2, 603u) - kOne / 2;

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
            } else if (lx == boardWidth - 1) {
                c = Scale(c, kOne * 80 / 100);
            } else if (lx == boardWidth - 2) {
                c = Scale(c, kOne * 92 / 100);
            }
            Set(img, x, y, c);
        }
    }
    return img;
}

// ---------------------------------------------------------------- lamps

namespace {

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

LampLayout LayOutLamp(int side, int x, int y) {
    const int64_t u = Centre(x) * kPanelAcross / (side * kOne);
    const int64_t v = Centre(y) * kPanelAlong / (side * kOne);
    LampLayout l{};
    const int64_t eu = u < kPanelAcross - u ? u : kPanelAcross - u;
    const int64_t ev = v < kPanelAlong - v ? v : kPanelAlong - v;
    l.edge = eu < ev ? eu : ev;
    l.joint = x == 0 || y == 0 || x == side - 1 || y == side - 1;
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
Colour FrameColour(int side, const LampLayout& l, int x, int y, const Colour& metal) {
    const int64_t brushed = Fbm(side, Centre(x), Centre(y), 32, 4, 2, kOne / 2, 701u) - kOne / 2;
    Colour c = Add(metal, brushed * 6 * 256 / kOne);
    // Rounded profile: brighter towards the middle of the frame bar.
    const int64_t bar = kOne * 9 / 100;
    const int64_t mid = l.edge - bar / 2;
    const int64_t off = (mid < 0 ? -mid : mid) * kOne / (bar / 2);
    c = Scale(c, kOne - off * off / kOne / 8);
    if (l.joint) c = Scale(c, kOne * 55 / 100);
    return c;
}

Texture MakeLamp(int side, bool lit) {
    Texture img(side);
    // Switched off, the diffuser is darker than its frame; lit, it outshines
    // the frame, and the tubes glow brighter still. With the lights on the
    // hallway's lighting dims the whole panel, so the lit picture keeps its
    // diffuser near full white for the glow to read.
    const Colour metalDay = Rgb(204, 203, 200), metalNight = Rgb(168, 166, 162);
    const Colour diffuserDay = Rgb(160, 161, 162), diffuserNight = Rgb(212, 203, 186);
    const Colour tubeNight = Rgb(255, 254, 250), lipShadow = Rgb(84, 84, 86);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const LampLayout l = LayOutLamp(side, x, y);
            const int64_t frost =
                Fbm(side, Centre(x), Centre(y), 4, 2, 3, kOne / 2, 702u) - kOne / 2;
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
                c = FrameColour(side, l, x, y, lit ? metalNight : metalDay);
                if (lit) {
                    // Light from the diffuser spills onto the inner edge of the frame.
                    const int64_t spill = SmoothStep(kOne * -4 / 100, 0, l.inset);
                    c = Mix(c, diffuserNight, spill * 40 / 100);
                }
            }
            Set(img, x, y, c);
        }
    }
    return img;
}

}  // namespace

Texture MakeLampDay(int side) { return MakeLamp(side, false); }
Texture MakeLampNight(int side) { return MakeLamp(side, true); }

// Uncompressed 24-bit BMP with a 40-byte info header; the image's row 0 is its bottom.
std::vector<uint8_t> EncodeBmp(const Texture& img) {
    const int side = img.side;
    bmp_writer::Bitmap bitmap;
    bitmap.width = side;
    bitmap.height = side;
    bitmap.pixels.resize(size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        const uint8_t* row = &img.rgb[size_t(y) * side * 3];
        for (int x = 0; x < side; ++x)
            bitmap.pixels[size_t(side - 1 - y) * side + x] =
                uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
    }
    return bmp_writer::Build(bitmap);
}

}  // namespace pictures

// make_fuzz_seeds DIR: writes the bitmap fuzzer's seed corpus, small files that reach
// every path of the loader: each depth with the core and the info header, bottom-up and
// top-down rows, widths that need each amount of row padding, short colour tables, RLE8
// and RLE4 with every escape, bit-field masks, the headers the loader refuses, and the
// first bytes of giant pictures: wider or taller than any texture, or a small RLE
// picture followed by far more bytes than its stream can need.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bmp_writer.h"

namespace {

using bmp_writer::Bitmap;

std::string directory;
int written = 0;

void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (!bmp_writer::WriteFile(directory + "/" + name + ".bmp", bytes)) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", name.c_str());
        std::exit(1);
    }
    ++written;
}

std::vector<bmp_writer::Rgb> Palette(size_t n) {
    std::vector<bmp_writer::Rgb> p;
    for (size_t i = 0; i < n; ++i)
        p.push_back({uint8_t(i * 37 + 11), uint8_t(255 - i * 13), uint8_t(i * 101 + 7)});
    return p;
}

// A picture of width x height whose values fit in bitCount bits (24: 0xRRGGBB).
Bitmap Picture(uint16_t bitCount, int32_t width, int32_t height) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.bitCount = bitCount;
    const uint64_t limit = bitCount >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << bitCount) - 1;
    for (int32_t i = 0; i < width * height; ++i)
        b.pixels.push_back(uint32_t((uint64_t(i) * 2654435761u) & limit));
    if (bitCount <= 8) b.palette = Palette(size_t(1) << bitCount);
    return b;
}

std::string Name(const char* kind, const Bitmap& b) {
    return std::string(kind) + "-h" + std::to_string(b.headerSize) + "-" +
           std::to_string(b.bitCount) + "bit-" + std::to_string(b.width) + "x" +
           std::to_string(b.height) + (b.topDown ? "-topdown" : "");
}

void Uncompressed() {
    for (uint32_t header : {bmp_writer::kCoreHeaderSize, bmp_writer::kInfoHeaderSize})
        for (uint16_t bits : {1, 4, 8, 16, 24, 32})
            for (int32_t width : {1, 3, 5, 8, 17})  // every padding, and 24-bit blocks
                for (bool topDown : {false, true}) {
                    Bitmap b = Picture(bits, width, width == 17 ? 2 : 3);
                    b.headerSize = header;
                    b.topDown = topDown && header == bmp_writer::kInfoHeaderSize;
                    if (topDown && !b.topDown) continue;
                    Write(Name("rgb", b), bmp_writer::Build(b));
                }
    // Rows back to back without padding, many 48-byte blocks long.
    Write("rgb-h40-24bit-64x64", bmp_writer::Build(Picture(24, 64, 64)));

    Bitmap shortTable = Picture(8, 4, 2);
    shortTable.palette = Palette(3);
    shortTable.colorsUsed = 3;
    Write("rgb-h40-8bit-short-table", bmp_writer::Build(shortTable));
    Bitmap gap = Picture(4, 4, 2);
    gap.gapBeforeBits = 6;
    Write("rgb-h40-4bit-gap-before-bits", bmp_writer::Build(gap));
}

void Rle() {
    for (uint16_t bits : {4, 8}) {
        const uint32_t compression = bits == 8 ? bmp_writer::kBiRle8 : bmp_writer::kBiRle4;
        for (int32_t width : {1, 4, 7}) {
            Bitmap b = Picture(bits, width, 3);
            for (size_t i = 0; i < b.pixels.size(); i += 3) b.pixels[i] = 1;  // some runs
            b.compression = compression;
            Write(Name("rle", b), bmp_writer::Build(b));
        }
        // Hand-written escapes: a run, an absolute run, a delta, an early end of line,
        // the end of bitmap.
        Bitmap raw = Picture(bits, 8, 4);
        raw.compression = compression;
        raw.useRawBits = true;
        raw.rawBits = {3, 0x12, 0, 3, 0x21, 0x43};
        if (bits == 8) raw.rawBits.insert(raw.rawBits.end(), {0x05, 0});  // word padding
        raw.rawBits.insert(raw.rawBits.end(), {0, 0, 0, 2, 1, 1, 2, 0x34, 0, 0, 0, 1});
        Write(Name("rle-escapes", raw), bmp_writer::Build(raw));
    }
}

void BitFields() {
    struct Masks {
        const char* name;
        uint16_t bits;
        std::array<uint32_t, 3> masks;
    };
    const Masks cases[] = {
        {"565", 16, {0xF800, 0x07E0, 0x001F}},
        {"555", 16, {0x7C00, 0x03E0, 0x001F}},
        {"444", 16, {0x0F00, 0x00F0, 0x000F}},
        {"888", 32, {0xFF0000, 0x00FF00, 0x0000FF}},
        {"bgr888", 32, {0x0000FF, 0x00FF00, 0xFF0000}},
        {"101010", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {"no-blue", 32, {0xFF000000, 0x00FF0000, 0}},
    };
    for (const Masks& m : cases) {
        Bitmap b = Picture(m.bits, 5, 2);
        b.compression = bmp_writer::kBiBitfields;
        b.masks = m.masks;
        Write(std::string("fields-") + m.name, bmp_writer::Build(b));
    }
}

// Headers the loader refuses, a mutation away from ones it reads.
void OtherHeaders() {
    for (uint32_t header : {16u, 64u, 108u, 124u}) {
        Bitmap b = Picture(24, 3, 2);
        b.headerSize = header;
        Write(Name("header", b), bmp_writer::Build(b));
    }
}

// The headers of pictures past every texture limit, and RLE streams with zeros after
// them, as the huge files that once cost a whole read on every frame began.
void Giants() {
    struct Giant {
        const char* name;
        uint16_t bits;
        uint32_t compression;
        int32_t width, height;
        std::vector<uint8_t> stream;
    };
    const std::vector<uint8_t> atOnce = {0, 1};  // end of bitmap first
    const Giant cases[] = {
        {"giant-rle8-33554432x1", 8, bmp_writer::kBiRle8, 33554432, 1, atOnce},
        {"giant-1bit-715827882x1", 1, bmp_writer::kBiRgb, 715827882, 1, {}},
        {"giant-rle8-16384x16384", 8, bmp_writer::kBiRle8, 16384, 16384, atOnce},
        {"giant-1bit-16384x16384", 1, bmp_writer::kBiRgb, 16384, 16384, {}},
        {"giant-24bit-1025x1", 24, bmp_writer::kBiRgb, 1025, 1, std::vector<uint8_t>(3076)},
        {"giant-24bit-1x1025", 24, bmp_writer::kBiRgb, 1, 1025, std::vector<uint8_t>(4100)},
    };
    for (const Giant& g : cases) {
        Bitmap b;
        b.width = g.width;
        b.height = g.height;
        b.bitCount = g.bits;
        b.compression = g.compression;
        if (g.bits <= 8) b.palette = Palette(size_t(1) << g.bits);
        b.useRawBits = true;
        b.rawBits = g.stream;
        Write(g.name, bmp_writer::Build(b));
    }
    // A 16x16 RLE8 picture, each row one run, then far more than the longest stream such
    // a picture can need: its end code and zeros, or deltas of nothing and no end.
    for (bool ended : {true, false}) {
        Bitmap b = Picture(8, 16, 16);
        b.compression = bmp_writer::kBiRle8;
        b.useRawBits = true;
        for (int row = 0; row < 16; ++row) b.rawBits.insert(b.rawBits.end(), {16, 1, 0, 0});
        if (ended) b.rawBits.insert(b.rawBits.end(), {0, 1});
        while (b.rawBits.size() < 8192)
            b.rawBits.insert(b.rawBits.end(), {0, uint8_t(ended ? 0 : 2), 0, 0});
        Write(ended ? "giant-rle8-16x16-padded" : "giant-rle8-16x16-padded-no-end",
              bmp_writer::Build(b));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    directory = argv[1];
    Uncompressed();
    Rle();
    BitFields();
    OtherHeaders();
    Giants();
    std::printf("make_fuzz_seeds: %d seeds in %s\n", written, directory.c_str());
    return 0;
}

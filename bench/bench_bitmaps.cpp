#include "bench/bench_bitmaps.h"

#include "tools/bmp_writer.h"

namespace {

// A picture with smooth areas and edges, as the viewer's pictures have: bands of a
// gradient crossed by tiles, each channel different. 0x00RRGGBB.
uint32_t Pixel(int x, int y) {
    const int tile = ((x >> 6) + (y >> 6)) & 1;
    const uint32_t r = uint32_t((x * 255 / 1023) ^ (tile ? 0x40 : 0)) & 0xFF;
    const uint32_t g = uint32_t(y * 255 / 1023) & 0xFF;
    const uint32_t b = uint32_t(((x + y) >> 3) & 0xFF);
    return r << 16 | g << 8 | b;
}

// An index of the picture at `bits` (1, 4 or 8): its runs are as long as its tiles.
uint32_t Index(int x, int y, int bits) {
    const uint32_t v = uint32_t(((x >> 5) * 7 + (y >> 4) * 3) & 0xFF);
    return v & ((1u << bits) - 1);
}

uint32_t PaletteColour(uint32_t i) {
    return (i * 37 & 0xFF) << 16 | (i * 91 & 0xFF) << 8 | (i * 13 & 0xFF);
}

// The picture at `bits`: palette indices up to 8 bits (RLE-compressed when asked), 5-5-5
// words at 16, 0x00RRGGBB values above. Stored row y (0 = bottom) is Pixel(x, y).
std::vector<uint8_t> Encode(int size, int bits, bool rle) {
    bmp_writer::Bitmap b;
    b.width = size;
    b.height = size;
    b.bitCount = uint16_t(bits);
    if (rle) b.compression = bits == 8 ? bmp_writer::kBiRle8 : bmp_writer::kBiRle4;
    if (bits <= 8) {
        b.colorsUsed = 1u << bits;
        for (uint32_t i = 0; i < b.colorsUsed; ++i) {
            const uint32_t c = PaletteColour(i);
            b.palette.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    }
    b.pixels.resize(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t c = Pixel(x, y);
            uint32_t v = c;
            if (bits <= 8) v = Index(x, y, bits);
            if (bits == 16) v = (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31);
            b.pixels[size_t(size - 1 - y) * size_t(size) + size_t(x)] = v;
        }
    return bmp_writer::Build(b);
}

}  // namespace

std::vector<BenchBitmap> WriteBenchBitmaps(const std::string& dir, int size) {
    std::vector<BenchBitmap> out;
    const std::string dims = std::to_string(size) + "x" + std::to_string(size);
    auto write = [&](const std::string& name, const std::string& file, int bits, bool rle,
                     const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + file;
        bmp_writer::WriteFile(path, bytes);
        out.push_back({name + " " + dims, path, bits, rle});
    };
    for (int bits : {1, 4, 8, 16, 24, 32})
        write(std::to_string(bits) + "-bit", "depth" + std::to_string(bits) + ".bmp", bits, false,
              Encode(size, bits, false));
    write("RLE8", "rle8.bmp", 8, true, Encode(size, 8, true));
    write("RLE4", "rle4.bmp", 4, true, Encode(size, 4, true));
    return out;
}

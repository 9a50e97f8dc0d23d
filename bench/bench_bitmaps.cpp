#include "bench/bench_bitmaps.h"

#include <fstream>

namespace {

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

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

uint32_t PaletteColour(uint32_t i) { return (i * 37 & 0xFF) << 16 | (i * 91 & 0xFF) << 8 | (i * 13 & 0xFF); }

std::vector<uint8_t> Header(int size, int bits, uint32_t compression, uint32_t colours,
                            size_t bitsBytes) {
    const size_t offset = 54 + size_t(colours) * 4;
    std::vector<uint8_t> f(offset, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, uint32_t(offset + bitsBytes));
    Put32(f, 10, uint32_t(offset));
    Put32(f, 14, 40);
    Put32(f, 18, uint32_t(size));
    Put32(f, 22, uint32_t(size));
    Put16(f, 26, 1);
    Put16(f, 28, uint32_t(bits));
    Put32(f, 30, compression);
    Put32(f, 34, uint32_t(bitsBytes));
    Put32(f, 46, colours);
    for (uint32_t i = 0; i < colours; ++i) {
        const uint32_t c = PaletteColour(i);
        f[54 + 4 * i] = uint8_t(c);
        f[55 + 4 * i] = uint8_t(c >> 8);
        f[56 + 4 * i] = uint8_t(c >> 16);
    }
    return f;
}

std::vector<uint8_t> Uncompressed(int size, int bits) {
    const size_t row = (size_t(size) * bits + 31) / 32 * 4;
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    std::vector<uint8_t> f = Header(size, bits, 0, colours, row * size_t(size));
    const size_t base = f.size();
    f.resize(base + row * size_t(size), 0);
    for (int y = 0; y < size; ++y) {
        uint8_t* r = &f[base + row * size_t(y)];
        for (int x = 0; x < size; ++x) {
            const uint32_t c = Pixel(x, y);
            switch (bits) {
                case 1: r[x / 8] |= uint8_t(Index(x, y, 1) << (7 - x % 8)); break;
                case 4: r[x / 2] |= uint8_t(Index(x, y, 4) << (x % 2 ? 0 : 4)); break;
                case 8: r[x] = uint8_t(Index(x, y, 8)); break;
                case 16: {
                    const uint32_t v = (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31);
                    r[2 * x] = uint8_t(v);
                    r[2 * x + 1] = uint8_t(v >> 8);
                    break;
                }
                case 24:
                    r[3 * x] = uint8_t(c);
                    r[3 * x + 1] = uint8_t(c >> 8);
                    r[3 * x + 2] = uint8_t(c >> 16);
                    break;
                default:
                    r[4 * x] = uint8_t(c);
                    r[4 * x + 1] = uint8_t(c >> 8);
                    r[4 * x + 2] = uint8_t(c >> 16);
                    break;
            }
        }
    }
    return f;
}

// Runs of equal indices as runs, the rest (none here: the picture is all runs) would be
// absolute; each row ends with an end of line, the last with the end of bitmap.
std::vector<uint8_t> Rle(int size, int bits) {
    std::vector<uint8_t> data;
    for (int y = 0; y < size; ++y) {
        int x = 0;
        while (x < size) {
            const uint32_t v = Index(x, y, bits);
            int n = 1;
            while (x + n < size && n < 254 && Index(x + n, y, bits) == v) ++n;
            data.push_back(uint8_t(n));
            data.push_back(uint8_t(bits == 4 ? (v << 4 | v) : v));
            x += n;
        }
        data.push_back(0);
        data.push_back(y == size - 1 ? 1 : 0);
    }
    std::vector<uint8_t> f = Header(size, bits, bits == 8 ? 1 : 2, 1u << bits, data.size());
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

}  // namespace

std::vector<BenchBitmap> WriteBenchBitmaps(const std::string& dir, int size) {
    std::vector<BenchBitmap> out;
    const std::string dims = std::to_string(size) + "x" + std::to_string(size);
    auto write = [&](const std::string& name, const std::string& file, int bits, bool rle,
                     const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + file;
        std::ofstream o(path, std::ios::binary);
        o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.push_back({name + " " + dims, path, bits, rle});
    };
    for (int bits : {1, 4, 8, 16, 24, 32})
        write(std::to_string(bits) + "-bit", "depth" + std::to_string(bits) + ".bmp", bits,
              false, Uncompressed(size, bits));
    write("RLE8", "rle8.bmp", 8, true, Rle(size, 8));
    write("RLE4", "rle4.bmp", 4, true, Rle(size, 4));
    return out;
}

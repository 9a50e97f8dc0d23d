#include "tools/ico_file.h"

#include <cstddef>

#include "tools/png_writer.h"

namespace pictures {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A 40-byte info header of twice the image's height (colour and mask), its BGRA rows
// from the bottom up, and the 1-bit transparency mask that renderers without alpha use.
std::vector<uint8_t> DibBody(const IconImage& img) {
    const uint32_t n = uint32_t(img.size);
    const uint32_t maskRow = (n + 31) / 32 * 4;
    std::vector<uint8_t> body;
    Put32(body, 40);
    Put32(body, n);
    Put32(body, 2 * n);
    Put16(body, 1);
    Put16(body, 32);
    Put32(body, 0);  // no compression
    Put32(body, n * n * 4 + maskRow * n);
    for (int i = 0; i < 4; ++i) Put32(body, 0);
    for (uint32_t y = n; y-- > 0;) {
        for (uint32_t x = 0; x < n; ++x) {
            const uint8_t* p = &img.rgba[(size_t(y) * n + x) * 4];
            body.push_back(p[2]);
            body.push_back(p[1]);
            body.push_back(p[0]);
            body.push_back(p[3]);
        }
    }
    for (uint32_t y = n; y-- > 0;) {
        std::vector<uint8_t> row(maskRow, 0);
        for (uint32_t x = 0; x < n; ++x) {
            if (img.rgba[(size_t(y) * n + x) * 4 + 3] == 0) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        body.insert(body.end(), row.begin(), row.end());
    }
    return body;
}

}  // namespace

// The directory, then each image's body: uncompressed below 256 pixels, which every
// Windows reads; a PNG file at 256, a quarter megabyte less, which Windows Vista and
// later read and Windows XP passes over for the sizes it knows.
std::vector<uint8_t> EncodeIco(const std::vector<IconImage>& images) {
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // an icon
    Put16(out, uint16_t(images.size()));
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    std::vector<uint8_t> bodies;
    for (const IconImage& img : images) {
        const std::vector<uint8_t> body =
            img.size >= 256 ? png_writer::Encode(img.size, img.size, img.rgba) : DibBody(img);
        out.push_back(uint8_t(img.size & 0xFF));  // 256 is written as 0
        out.push_back(uint8_t(img.size & 0xFF));
        out.push_back(0);  // no palette
        out.push_back(0);
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits per pixel
        Put32(out, uint32_t(body.size()));
        Put32(out, offset);
        offset += uint32_t(body.size());
        bodies.insert(bodies.end(), body.begin(), body.end());
    }
    out.insert(out.end(), bodies.begin(), bodies.end());
    return out;
}

}  // namespace pictures

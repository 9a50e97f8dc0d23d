// Writes BMP files: the viewer's pictures (tools/make_pictures), test fixtures, fuzzer
// seeds and the benchmark's files. Every depth, the 12-byte core and the 40-byte info
// header (or any other header length, zero-filled past 40 bytes), top-down rows, RLE8
// and RLE4 (encoded from pixels or given as a raw stream), bit-field masks, and raw byte
// tweaks for damaged files.
//
//   bmp_writer::Bitmap b;
//   b.width = 3; b.height = 2; b.bitCount = 8;
//   b.palette = {{255, 0, 0}, {0, 255, 0}};
//   b.pixels = {0, 1, 0,    // top row, left to right
//               1, 0, 1};   // bottom row
//   std::vector<uint8_t> bytes = bmp_writer::Build(b);
//   bmp_writer::Put32(bytes, bmp_writer::kPixelOffsetField, 9999);  // now damaged
//   bmp_writer::WriteFile(path, bytes);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp_writer {

// Compression values.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

// Byte offsets of fields in the file, for Put16/Put32 on a built file.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kFileSizeField = 2;      // 32 bits
constexpr size_t kPixelOffsetField = 10;  // 32 bits
constexpr size_t kHeaderSizeField = 14;   // 32 bits
// 40-byte info header.
constexpr size_t kWidthField = 18;        // 32 bits, signed
constexpr size_t kHeightField = 22;       // 32 bits, signed; negative: top-down
constexpr size_t kPlanesField = 26;       // 16 bits
constexpr size_t kBitCountField = 28;     // 16 bits
constexpr size_t kCompressionField = 30;  // 32 bits
constexpr size_t kImageSizeField = 34;    // 32 bits
constexpr size_t kColorsUsedField = 46;   // 32 bits
constexpr size_t kMasksOffset = 54;       // three 32-bit masks: red, green, blue
// 12-byte core header.
constexpr size_t kCoreWidthField = 18;     // 16 bits
constexpr size_t kCoreHeightField = 20;    // 16 bits
constexpr size_t kCorePlanesField = 22;    // 16 bits
constexpr size_t kCoreBitCountField = 24;  // 16 bits

struct Rgb {
    uint8_t r, g, b;
};

struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;  // number of rows; always positive here, see topDown
    uint16_t bitCount = 24;
    // 12 gives the core layout; any other length the info layout, cut short below 40
    // bytes or zero-filled past them.
    uint32_t headerSize = kInfoHeaderSize;
    bool topDown = false;  // rows stored top row first, height written negative
    uint32_t compression = kBiRgb;
    // The colour table, stored after the header (and the masks) as 3-byte entries for
    // the core header and 4-byte ones otherwise. Written for any depth.
    std::vector<Rgb> palette;
    uint32_t colorsUsed = 0;  // biClrUsed as written
    // Red, green and blue masks, written at kMasksOffset when compression is
    // kBiBitfields: right after a 40-byte header, inside a longer one.
    std::array<uint32_t, 3> masks{};
    // Pixels, top row first, each row left to right, width * height of them: palette
    // indices for 1, 4 and 8 bits; otherwise the pixel's stored value, little-endian in
    // bitCount bits (24 bits: 0xRRGGBB; 32 bits BI_RGB: 0x00RRGGBB; 16 bits: the word).
    std::vector<uint32_t> pixels;
    // The pixel bits exactly as stored, instead of packing or encoding `pixels`: a raw
    // RLE stream with hand-written escapes, or bits of any other shape.
    std::vector<uint8_t> rawBits;
    bool useRawBits = false;
    uint32_t gapBeforeBits = 0;  // zero bytes between the colour table and the bits
};

// The whole file. For kBiRle8 and kBiRle4, `pixels` is encoded as an RLE stream unless
// useRawBits is set; the file size, the pixel offset and biSizeImage are filled in.
std::vector<uint8_t> Build(const Bitmap& bitmap);

// Raw tweaks of a built file; Put16/Put32 grow the file if the field lies past its end.
void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

// Writes bytes to path, replacing the file. False if that fails.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace bmp_writer

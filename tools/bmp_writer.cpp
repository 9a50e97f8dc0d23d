/*
 * Turns a Bitmap description into the bytes of a BMP file. Build makes the header and the pixel
 * bits separately, the bits coming from rawBits, EncodeRle or PackRows, then joins them with the
 * masks, palette and gap between. The sizes and the pixel offset depend on the finished layout, so
 * they start as zeros and are patched last through Put32, which overwrites at an offset where the
 * Append functions extend a buffer.
 */
#include "tools/bmp_writer.h"

#include <cstdio>

namespace bmp_writer {

namespace {

void Append16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Append32(std::vector<uint8_t>& out, uint32_t v) {
    Append16(out, v);
    Append16(out, v >> 16);
}

// A pixel missing from a short `pixels` reads as 0 instead of past the end.
uint32_t PixelAt(const Bitmap& b, int32_t row, int32_t x) {
    const size_t i = size_t(row) * size_t(b.width) + size_t(x);
    return i < b.pixels.size() ? b.pixels[i] : 0;
}

// The stored row index `stored` (0 = first row in the file) as a row of `pixels`.
int32_t PictureRow(const Bitmap& b, int32_t stored) {
    return b.topDown ? stored : b.height - 1 - stored;
}

// The count after the zero byte must be 3 to 255, since 0, 1 and 2 there mean end of line, end of
// bitmap and a move. Five 4-bit pixels take three bytes and one of padding.
void AppendAbsolute(std::vector<uint8_t>& out, uint16_t bitCount, const uint32_t* run,
                    size_t count) {
    out.push_back(0);
    out.push_back(uint8_t(count));
    size_t bytes = 0;
    if (bitCount == 8) {
        for (size_t i = 0; i < count; ++i) out.push_back(uint8_t(run[i]));
        bytes = count;
    } else {
        for (size_t i = 0; i < count; i += 2) {
            const uint32_t low = i + 1 < count ? run[i + 1] & 15 : 0;
            out.push_back(uint8_t((run[i] & 15) << 4 | low));
        }
        bytes = (count + 1) / 2;
    }
    if (bytes & 1) out.push_back(0);  // absolute runs end on a 16-bit boundary
}

// Uncompressed rows as stored: bottom row first unless topDown, each padded to 4 bytes.
std::vector<uint8_t> PackRows(const Bitmap& b) {
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so (72 +
    // 31) / 32 * 4 = 12 bytes.
    const size_t rowBytes = (size_t(b.width) * b.bitCount + 31) / 32 * 4;
    std::vector<uint8_t> out(rowBytes * size_t(b.height), 0);
    for (int32_t stored = 0; stored < b.height; ++stored) {
        uint8_t* row = out.data() + rowBytes * size_t(stored);
        const int32_t pictureRow = PictureRow(b, stored);
        for (int32_t x = 0; x < b.width; ++x) {
            const uint32_t v = PixelAt(b, pictureRow, x);
            // The leftmost pixel takes a byte's highest bits. Values are ORed in, which relies on
            // `out` starting as zeros.
            switch (b.bitCount) {
                case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
                case 2: row[x / 4] |= uint8_t((v & 3) << (6 - 2 * (x % 4))); break;
                case 4: row[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
                default: {
                    const size_t bytes = b.bitCount / 8;
                    for (size_t k = 0; k < bytes; ++k)
                        row[size_t(x) * bytes + k] = uint8_t(v >> (8 * k));
                }
            }
        }
    }
    return out;
}

// An RLE8 (bitCount 8) or RLE4 (bitCount 4) stream of `pixels`, bottom row first:
// encoded runs of equal indices, absolute runs for stretches of 3 or more distinct ones,
// an end of line after every row and an end of bitmap at the end.
std::vector<uint8_t> EncodeRle(uint16_t bitCount, int32_t width, int32_t height,
                               const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> out;
    std::vector<uint32_t> row(size_t(width > 0 ? width : 0));
    for (int32_t y = height - 1; y >= 0; --y) {  // bottom row first
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            row[size_t(x)] = i < pixels.size() ? pixels[i] : 0;
        }
        size_t x = 0;
        const size_t n = row.size();
        while (x < n) {
            size_t run = 1;
            while (x + run < n && run < 255 && row[x + run] == row[x]) ++run;
            // One or two pixels left at the row's end also go out as encoded runs, because an
            // absolute run needs three.
            if (run >= 2 || n - x < 3) {
                out.push_back(uint8_t(run));
                const uint32_t v = row[x];
                // An RLE4 run alternates between the two nibbles of its byte, so both hold the
                // index.
                out.push_back(uint8_t(bitCount == 8 ? v : (v & 15) << 4 | (v & 15)));
                x += run;
                continue;
            }
            // Distinct pixels until the next pair of equal ones.
            size_t literal = 1;
            // In 1 2 3 4 4 this stops at literal 3, where the pair of 4s begins, and leaves the
            // pair to an encoded run.
            while (x + literal < n && literal < 255 &&
                   !(x + literal + 1 < n && row[x + literal] == row[x + literal + 1]))
                ++literal;
            // Too short for an absolute run: one pixel goes out alone and the scan restarts at the
            // next, so 1 2 2 becomes a run of one and a run of two.
            if (literal < 3) {
                out.push_back(1);
                out.push_back(uint8_t(bitCount == 8 ? row[x] : (row[x] & 15) * 17));
                x += 1;
                continue;
            }
            AppendAbsolute(out, bitCount, row.data() + x, literal);
            x += literal;
        }
        out.push_back(0);
        out.push_back(0);  // end of line
    }
    out.push_back(0);
    out.push_back(1);  // end of bitmap
    return out;
}

}  // namespace

std::vector<uint8_t> Build(const Bitmap& b) {
    const bool core = b.headerSize == kCoreHeaderSize;

    std::vector<uint8_t> header;
    Append32(header, b.headerSize);
    if (core) {
        Append16(header, uint32_t(b.width));
        Append16(header, uint32_t(b.height));
        Append16(header, 1);
        Append16(header, b.bitCount);
    } else {
        Append32(header, uint32_t(b.width));
        Append32(header, uint32_t(b.topDown ? -b.height : b.height));
        Append16(header, 1);
        Append16(header, b.bitCount);
        Append32(header, b.compression);
        Append32(header, 0);     // biSizeImage, filled in below
        Append32(header, 2835);  // 72 dpi
        Append32(header, 2835);
        Append32(header, b.colorsUsed);
        Append32(header, 0);  // biClrImportant
    }
    // Cuts the info fields off at a short headerSize or zero-fills up to a long one; the core
    // layout is 12 bytes already.
    header.resize(b.headerSize, 0);

    const bool masks = b.compression == kBiBitfields && !core;
    std::vector<uint8_t> bits;
    if (b.useRawBits)
        bits = b.rawBits;
    else if (!core && (b.compression == kBiRle8 || b.compression == kBiRle4))
        bits = EncodeRle(b.bitCount, b.width, b.height, b.pixels);
    else
        bits = PackRows(b);

    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Append32(out, 0);  // file size, filled in below
    Append32(out, 0);  // reserved
    Append32(out, 0);  // pixel offset, filled in below
    out.insert(out.end(), header.begin(), header.end());
    if (masks) {
        // Inside a header of 52 bytes or more, as its own mask fields; after it otherwise.
        if (out.size() < kMasksOffset + 12) out.resize(kMasksOffset + 12, 0);
        // After a 40-byte header `out` has just grown from 54 to 66 bytes; in a 108-byte one this
        // overwrites zero fill.
        for (size_t i = 0; i < 3; ++i) Put32(out, kMasksOffset + 4 * i, b.masks[i]);
    }
    for (const Rgb& c : b.palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        if (!core) out.push_back(0);
    }
    out.resize(out.size() + b.gapBeforeBits, 0);
    const size_t pixelOffset = out.size();
    out.insert(out.end(), bits.begin(), bits.end());

    Put32(out, kFileSizeField, uint32_t(out.size()));
    Put32(out, kPixelOffsetField, uint32_t(pixelOffset));
    // biSizeImage ends 24 bytes into the header (34 + 4 - 14); with a shorter one the write would
    // run past it into whatever follows.
    if (!core && b.headerSize >= 24) Put32(out, kImageSizeField, uint32_t(bits.size()));
    return out;
}

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    if (bytes.size() < offset + 2) bytes.resize(offset + 2, 0);
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    Put16(bytes, offset, uint16_t(value));
    Put16(bytes, offset + 2, uint16_t(value >> 16));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a failed write, and its result
    // counts because buffered bytes may only be written out there.
    return std::fclose(f) == 0 && written;
}

}  // namespace bmp_writer

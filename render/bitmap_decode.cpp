#include "render/bitmap_decode.h"

#include <cstdlib>
#include <cstring>

#include "render/bgr_swap.h"
#include "render/loader_state.h"

// The file comes from disk and is trusted for nothing: every field is checked against
// the bytes that are really there before it is used, and all sizes are computed in 64
// bits from 32-bit fields, so no product below can wrap.
//
// Choices where the format leaves room:
// - A palette index past the file's colour table gives black (the table is always
//   padded to 256 entries), so indexed rows need no per-pixel check.
// - The colour table holds biClrUsed entries (0: 2^bits, more than 2^bits: 2^bits), or
//   2^bits for the 12-byte header, and never more than fit before the pixel bits.
// - The last row of an uncompressed image may lack its padding to 4 bytes.
// - RLE: pixels that a delta or an early end of line or of bitmap skips stay black; a
//   run past the end of its row, a move outside the image, a stream that ends without
//   the end-of-bitmap code (or has not met it within the longest stream its picture
//   can need), and a top-down RLE file are refused.
// - Bit fields: each mask must be one contiguous run of bits (an empty mask gives 0);
//   narrower channels are scaled to 0..255 with rounding, wider ones keep their top 8
//   bits.

// The per-pixel helpers below must melt into their row loops: a call per pixel would
// cost more than the pixel's work.
#if defined(__GNUC__)
#define PIXEL_INLINE inline __attribute__((always_inline))
#else
#define PIXEL_INLINE inline
#endif

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr size_t kMaskBytes = 12;

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

// An RLE stream cannot claim more pixels than this per byte of its data: a two-byte run
// covers at most 255, and the rest is room for rows that deltas and line ends skip.
constexpr uint64_t kRlePixelsPerByte = 256;

// The longest RLE stream a width x height picture can need. Every code but a delta of
// nothing moves the position on: a run, an absolute run or a delta by at least one
// pixel for at most 4 bytes per pixel, an end of line or a delta up by a row for at
// most 4 bytes per row; there are at most height + 1 rows of width pixels to cross.
// Past this a stream is only deltas of nothing, and its end code is never needed.
uint64_t LongestRleStream(uint64_t width, uint64_t height) {
    return 4 * (width + 1) * (height + 1);
}

// Little-endian fields and pixels. On a little-endian machine (every target here) a
// plain memcpy is one unaligned load or store; elsewhere bytes are assembled.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

PIXEL_INLINE uint16_t Load16(const uint8_t* p) {
    if constexpr (kLittleEndian) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    return uint16_t(p[0] | p[1] << 8);
}

PIXEL_INLINE uint32_t Load32(const uint8_t* p) {
    if constexpr (kLittleEndian) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

PIXEL_INLINE void Store32(uint8_t* p, uint32_t v) {
    if constexpr (kLittleEndian) {
        std::memcpy(p, &v, 4);
        return;
    }
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Output pixels travel as 0x00BBGGRR words: red is the first byte stored.
PIXEL_INLINE void StorePixel(uint8_t* d, uint32_t rgb) {
    d[0] = uint8_t(rgb);
    d[1] = uint8_t(rgb >> 8);
    d[2] = uint8_t(rgb >> 16);
}

// Four pixels as three whole words: fewer, wider stores than twelve bytes one by one.
PIXEL_INLINE void Store4Pixels(uint8_t* d, uint32_t a, uint32_t b, uint32_t c, uint32_t e) {
    Store32(d, a | b << 24);
    Store32(d + 4, b >> 8 | c << 16);
    Store32(d + 8, c >> 16 | e << 8);
}

// ---- Row conversions: n pixels from src to packed RGB at dst. ----

void RowIndexed8(const uint8_t* src, uint8_t* dst, size_t n, const uint32_t* palette) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4, dst += 12)
        Store4Pixels(dst, palette[src[i]], palette[src[i + 1]], palette[src[i + 2]],
                     palette[src[i + 3]]);
    for (; i < n; ++i, dst += 3) StorePixel(dst, palette[src[i]]);
}

void RowIndexed4(const uint8_t* src, uint8_t* dst, size_t n, const uint32_t* palette) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4, src += 2, dst += 12)
        Store4Pixels(dst, palette[src[0] >> 4], palette[src[0] & 15], palette[src[1] >> 4],
                     palette[src[1] & 15]);
    for (size_t k = 0; i < n; ++i, ++k, dst += 3)
        StorePixel(dst, palette[(src[k >> 1] >> (k & 1 ? 0 : 4)) & 15]);
}

void RowIndexed1(const uint8_t* src, uint8_t* dst, size_t n, const uint32_t* palette) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8, ++src, dst += 24) {
        const unsigned b = *src;
        Store4Pixels(dst, palette[b >> 7], palette[b >> 6 & 1], palette[b >> 5 & 1],
                     palette[b >> 4 & 1]);
        Store4Pixels(dst + 12, palette[b >> 3 & 1], palette[b >> 2 & 1], palette[b >> 1 & 1],
                     palette[b & 1]);
    }
    for (unsigned k = 0; i < n; ++i, ++k, dst += 3) StorePixel(dst, palette[*src >> (7 - k) & 1]);
}

uint32_t BgrxToRgb(uint32_t v) {
    return (v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24) >> 8;
}

void RowBgrx32(const uint8_t* src, uint8_t* dst, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4, src += 16, dst += 12)
        Store4Pixels(dst, BgrxToRgb(Load32(src)), BgrxToRgb(Load32(src + 4)),
                     BgrxToRgb(Load32(src + 8)), BgrxToRgb(Load32(src + 12)));
    for (; i < n; ++i, src += 4, dst += 3) StorePixel(dst, BgrxToRgb(Load32(src)));
}

// Bit-field pixels go through tables, one per pixel byte: entry v of table b holds what
// byte b = v adds to each channel, already scaled, in three 21-bit slots of a 64-bit
// word. A pixel is then the sum of its bytes' entries, with no shift or multiply that
// depends on the masks. In each slot, (value * scale + 2^12) >> 13 maps a channel's full
// range onto 0..255 with rounding, exactly for every width up to 8 bits; wider channels
// are cut to their top 8 bits first. The slots never carry: 255 * scale + 2^12 < 2^21.
constexpr unsigned kSlotBits = 21;
constexpr unsigned kScaleBits = 13;

struct FieldTables {
    uint64_t byte[4][256];
};

// False for a mask whose set bits are not one contiguous run.
bool AddChannel(uint32_t mask, unsigned slot, unsigned pixelBytes, FieldTables* tables) {
    if (mask == 0) return true;  // an empty mask: the channel is 0
    unsigned shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    const uint32_t run = mask >> shift;
    if (run & (run + 1)) return false;
    unsigned bits = 0;
    while (bits < 32 && (run >> bits & 1)) ++bits;
    const unsigned kept = bits > 8 ? 8 : bits;
    shift += bits - kept;
    const uint64_t top = (uint64_t(1) << kept) - 1;
    const uint64_t scale = (255 * (uint64_t(1) << kScaleBits) * 2 + top) / (2 * top);
    for (unsigned b = 0; b < pixelBytes; ++b)
        for (uint32_t v = 0; v < 256; ++v) {
            const uint64_t part = ((v << (8 * b)) & mask) >> shift;
            tables->byte[b][v] += part * scale << (kSlotBits * slot);
        }
    return true;
}

bool MakeFieldTables(const uint32_t masks[3], unsigned pixelBytes, FieldTables* tables) {
    for (unsigned b = 0; b < pixelBytes; ++b)
        for (uint32_t v = 0; v < 256; ++v)
            tables->byte[b][v] =
                b == 0 ? (uint64_t(1) << (kScaleBits - 1)) *
                             (1 | uint64_t(1) << kSlotBits | uint64_t(1) << (2 * kSlotBits))
                       : 0;  // the rounding, once per slot
    for (unsigned c = 0; c < 3; ++c)
        if (!AddChannel(masks[c], c, pixelBytes, tables)) return false;
    return true;
}

template <int Bytes>
PIXEL_INLINE uint32_t FieldsToRgb(const uint8_t* p, const FieldTables& t) {
    uint64_t sum = t.byte[0][p[0]] + t.byte[1][p[1]];
    if constexpr (Bytes == 4) sum += t.byte[2][p[2]] + t.byte[3][p[3]];
    return uint32_t(sum >> kScaleBits & 0xFF) |
           uint32_t(sum >> (kSlotBits + kScaleBits - 8) & 0xFF00) |
           uint32_t(sum >> (2 * kSlotBits + kScaleBits - 16) & 0xFF0000);
}

template <int Bytes>
void RowFields(const uint8_t* src, uint8_t* dst, size_t n, const FieldTables& t) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4, src += 4 * Bytes, dst += 12)
        Store4Pixels(dst, FieldsToRgb<Bytes>(src, t), FieldsToRgb<Bytes>(src + Bytes, t),
                     FieldsToRgb<Bytes>(src + 2 * Bytes, t),
                     FieldsToRgb<Bytes>(src + 3 * Bytes, t));
    for (; i < n; ++i, src += Bytes, dst += 3) StorePixel(dst, FieldsToRgb<Bytes>(src, t));
}

// ---- RLE ----

// Decodes an RLE8 or RLE4 stream into out (width x height, zeroed by the caller), the
// first row being the bottom one, as the stream's rows are.
bool DecodeRle(const uint8_t* p, const uint8_t* end, bool fourBit, size_t width, size_t height,
               const uint32_t* palette, uint8_t* out) {
    size_t x = 0, y = 0;
    while (end - p >= 2) {
        const unsigned count = p[0], value = p[1];
        p += 2;
        if (count != 0) {
            // A run: count pixels of one index, or for RLE4 of two alternating ones.
            if (y >= height || count > width - x) return false;
            uint8_t* d = out + (y * width + x) * 3;
            const uint32_t pair[2] = {palette[fourBit ? value >> 4 : value],
                                      palette[fourBit ? value & 15 : value]};
            unsigned k = 0;
            for (; k + 4 <= count; k += 4)
                Store4Pixels(d + 3 * k, pair[0], pair[1], pair[0], pair[1]);
            for (; k < count; ++k) StorePixel(d + 3 * k, pair[k & 1]);
            x += count;
        } else if (value == 0) {  // end of line
            x = 0;
            if (++y > height) return false;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // delta: right and up
            if (end - p < 2) return false;
            x += p[0];
            y += p[1];
            p += 2;
            if (x > width || y > height) return false;
        } else {  // absolute: value indices, padded to a whole 16-bit word
            const size_t bytes = fourBit ? (value + 1) / 2 : value;
            const size_t padded = (bytes + 1) & ~size_t(1);
            if (size_t(end - p) < padded) return false;
            if (y >= height || value > width - x) return false;
            uint8_t* d = out + (y * width + x) * 3;
            if (fourBit)
                RowIndexed4(p, d, value, palette);
            else
                RowIndexed8(p, d, value, palette);
            x += value;
            p += padded;
        }
    }
    return false;  // the data ended before the end-of-bitmap code
}

// ---- The steps of a decode ----

// What the headers say, checked against the bytes that are there.
struct Header {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // as stored: negative for a top-down file
    unsigned planes = 0;
    unsigned bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    bool core = false;
    // Derived from the fields above once they are accepted.
    uint64_t rows = 0;  // the height without its sign
    bool topDown = false;
    bool rle = false;
    uint64_t pixelOffset = 0;
    size_t tableStart = 0;  // where the colour table (or after the masks) begins
    uint64_t fileRow = 0;   // bytes per row in the file, padded to 4
};

bool ValidDepthAndCompression(const Header& h) {
    switch (h.compression) {
        case kBiRgb:
            return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 ||
                   h.bitCount == 24 || h.bitCount == 32;
        case kBiRle8: return h.bitCount == 8;
        case kBiRle4: return h.bitCount == 4;
        case kBiBitfields: return h.bitCount == 16 || h.bitCount == 32;
        default: return false;
    }
}

// Step 1: the file header and the 12- or 40-byte header after it, and their fields.
// Leaves the pixel offset unchecked against the file's size (CheckSize does that).
BitmapFailure ReadHeader(const uint8_t* bytes, size_t size, Header* h) {
    if (size < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return BitmapFailure::UnknownFormat;
    h->headerSize = Load32(bytes + kFileHeaderSize);
    if (h->headerSize != kCoreHeaderSize && h->headerSize != kInfoHeaderSize)
        return BitmapFailure::UnknownFormat;
    if (size < kFileHeaderSize + h->headerSize) return BitmapFailure::ConversionError;

    const uint8_t* info = bytes + kFileHeaderSize;
    if (h->headerSize == kCoreHeaderSize) {
        h->core = true;
        h->width = Load16(info + 4);
        h->height = Load16(info + 6);
        h->planes = Load16(info + 8);
        h->bitCount = Load16(info + 10);
    } else {
        h->width = int32_t(Load32(info + 4));
        h->height = int32_t(Load32(info + 8));
        h->planes = Load16(info + 12);
        h->bitCount = Load16(info + 14);
        h->compression = Load32(info + 16);
        h->colorsUsed = Load32(info + 32);
    }
    h->topDown = h->height < 0;
    h->rows = uint64_t(h->topDown ? -h->height : h->height);
    h->rle = h->compression == kBiRle8 || h->compression == kBiRle4;
    const uint64_t width = h->width > 0 ? uint64_t(h->width) : 0;
    // The image's users size a packed row as width * 3 in int: keep that within int32.
    if (h->planes != 1 || !ValidDepthAndCompression(*h) || width == 0 || h->rows == 0 ||
        h->rows > uint64_t(INT32_MAX) || width > uint64_t(INT32_MAX) / 3 || (h->rle && h->topDown))
        return BitmapFailure::ConversionError;

    h->pixelOffset = Load32(bytes + 10);
    h->tableStart =
        kFileHeaderSize + h->headerSize + (h->compression == kBiBitfields ? kMaskBytes : 0);
    if (h->pixelOffset < h->tableStart) return BitmapFailure::ConversionError;
    h->fileRow = (width * h->bitCount + 31) / 32 * 4;
    return BitmapFailure::None;
}

// The bytes the pixel bits need after the pixel offset, at least.
uint64_t PixelBytesNeeded(const Header& h) {
    const uint64_t width = uint64_t(h.width);
    if (h.rle) return (width * h.rows + kRlePixelsPerByte - 1) / kRlePixelsPerByte;
    // The last row may lack its padding.
    return (h.rows - 1) * h.fileRow + (width * h.bitCount + 7) / 8;
}

// A picture the caller could not use: turned away before anything else is read.
bool LargerThan(const Header& h, int32_t largestSide) {
    return h.width > largestSide || int64_t(h.rows) > largestSide;
}

// Step 2a: the colour table of an indexed image, padded with black to 256 entries.
void ReadPalette(const uint8_t* bytes, const Header& h, uint32_t palette[256]) {
    for (int i = 0; i < 256; ++i) palette[i] = 0;
    if (h.bitCount > 8) return;
    const uint64_t entrySize = h.core ? 3 : 4;
    const uint64_t full = uint64_t(1) << h.bitCount;
    uint64_t count = h.colorsUsed == 0 || h.colorsUsed > full ? full : h.colorsUsed;
    const uint64_t room = (h.pixelOffset - h.tableStart) / entrySize;
    if (count > room) count = room;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + h.tableStart + i * entrySize;  // blue, green, red
        palette[i] = uint32_t(e[2]) | uint32_t(e[1]) << 8 | uint32_t(e[0]) << 16;
    }
}

// Step 2b: the channel masks of a 16- or 32-bit image, as tables; *plainBgrx when the
// masks are the usual 8-8-8 ones of 32 bits, which need no tables.
BitmapFailure ReadMasks(const uint8_t* bytes, const Header& h, FieldTables* fields,
                        bool* plainBgrx) {
    *plainBgrx = false;
    if (h.bitCount != 16 && h.bitCount != 32) return BitmapFailure::None;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 16 bits: 5-5-5
    if (h.bitCount == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
    if (h.compression == kBiBitfields) {
        const uint8_t* m = bytes + kFileHeaderSize + h.headerSize;
        for (int i = 0; i < 3; ++i) masks[i] = Load32(m + 4 * i);
    }
    *plainBgrx =
        h.bitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF;
    if (!*plainBgrx && !MakeFieldTables(masks, h.bitCount / 8, fields))
        return BitmapFailure::ConversionError;
    return BitmapFailure::None;
}

// Step 3: the file must hold what the headers claim before anything is allocated.
BitmapFailure CheckSize(const Header& h, size_t size) {
    if (h.pixelOffset > size || PixelBytesNeeded(h) > size - h.pixelOffset)
        return BitmapFailure::ConversionError;
    if (uint64_t(h.width) * 3 * h.rows > SIZE_MAX) return BitmapFailure::OutOfMemory;
    return BitmapFailure::None;
}

// An image's rows: the loader's kept buffer when it is not lent, else a buffer of the
// image's own. RLE leaves skipped pixels untouched, so its rows start black. Rows past
// what is kept are never the kept buffer: it would be given back at once, and calloc
// hands out such a block already black, without writing every page of it.
uint8_t* TakePixels(size_t bytes, bool black) {
    KeptBuffer& kept = loaderState.pixels;
    uint8_t* pixels = nullptr;
    if (!loaderState.pixelsLent && bytes <= kKeptBytes && ReserveKeptBuffer(&kept, bytes, 0, 0)) {
        loaderState.pixelsLent = true;
        pixels = kept.bytes;
        if (black) std::memset(pixels, 0, bytes);
    } else {
        pixels = static_cast<uint8_t*>(black ? std::calloc(bytes, 1) : std::malloc(bytes));
    }
    return pixels;
}

void GivePixels(uint8_t* pixels) {
    if (loaderState.pixelsLent && pixels == loaderState.pixels.bytes) {
        loaderState.pixelsLent = false;
        TrimKeptBuffer(&loaderState.pixels);
        return;
    }
    std::free(pixels);
}

LoadedImage* NewImage(const Header& h) {
    LoadedImage* image = static_cast<LoadedImage*>(std::malloc(sizeof(LoadedImage)));
    if (!image) return nullptr;
    image->width = int32_t(h.width);
    image->height = int32_t(h.rows);
    image->pixels = TakePixels(size_t(uint64_t(h.width) * 3 * h.rows), h.rle);
    if (!image->pixels) {
        std::free(image);
        return nullptr;
    }
    return image;
}

// Step 4: the rows of an uncompressed image, each converted to packed RGB.
void ConvertRows(const uint8_t* bits, const Header& h, const uint32_t* palette,
                 const FieldTables& fields, bool plainBgrx, LoadedImage* image) {
    const size_t n = size_t(h.width);
    const size_t rows = size_t(h.rows);
    const size_t outRow = n * 3;
    const size_t fileRow = size_t(h.fileRow);
    // Rows with no padding lie back to back in the file as in the output: one long row.
    const bool oneRun = !h.topDown && fileRow == outRow && h.bitCount == 24;
    for (size_t r = 0; r < (oneRun ? 1 : rows); ++r) {
        // Output row 0 is the picture's bottom row: the file's last row when top-down.
        const uint8_t* src = bits + fileRow * (h.topDown ? rows - 1 - r : r);
        uint8_t* dst = image->pixels + outRow * r;
        switch (h.bitCount) {
            case 1: RowIndexed1(src, dst, n, palette); break;
            case 4: RowIndexed4(src, dst, n, palette); break;
            case 8: RowIndexed8(src, dst, n, palette); break;
            case 16: RowFields<2>(src, dst, n, fields); break;
            case 24: SwapBgrRow(src, dst, oneRun ? n * rows : n); break;
            default:
                if (plainBgrx)
                    RowBgrx32(src, dst, n);
                else
                    RowFields<4>(src, dst, n, fields);
                break;
        }
    }
}

}  // namespace

void FreeLoadedImage(LoadedImage* image) {
    if (!image) return;
    GivePixels(image->pixels);
    std::free(image);
}

BitmapFailure DecodeBitmap(const uint8_t* bytes, size_t size, int32_t largestSide,
                           LoadedImage** image) {
    *image = nullptr;
    Header h;
    BitmapFailure failure = ReadHeader(bytes, size, &h);
    if (failure == BitmapFailure::None && LargerThan(h, largestSide))
        return BitmapFailure::TooLarge;
    uint32_t palette[256];
    FieldTables fields;
    bool plainBgrx = false;
    if (failure == BitmapFailure::None && h.pixelOffset > size)
        failure = BitmapFailure::ConversionError;
    if (failure == BitmapFailure::None) {
        ReadPalette(bytes, h, palette);
        failure = ReadMasks(bytes, h, &fields, &plainBgrx);
    }
    if (failure == BitmapFailure::None) failure = CheckSize(h, size);
    if (failure != BitmapFailure::None) return failure;

    LoadedImage* result = NewImage(h);
    if (!result) return BitmapFailure::OutOfMemory;
    const uint8_t* bits = bytes + h.pixelOffset;
    if (h.rle) {
        const uint64_t stream = LongestRleStream(uint64_t(h.width), h.rows);
        const uint8_t* end = size - h.pixelOffset > stream ? bits + stream : bytes + size;
        if (!DecodeRle(bits, end, h.compression == kBiRle4, size_t(h.width), size_t(h.rows),
                       palette, result->pixels)) {
            FreeLoadedImage(result);
            return BitmapFailure::ConversionError;
        }
    } else {
        ConvertRows(bits, h, palette, fields, plainBgrx, result);
    }
    *image = result;
    return BitmapFailure::None;
}

BitmapExtent MeasureBitmap(const uint8_t* bytes, size_t size, int32_t largestSide) {
    const uint64_t minimum = kFileHeaderSize + 4;  // up to the header's size field
    // Fewer bytes than the header's size field: a file being made may still become one.
    if (size < minimum) {
        const bool bmSoFar = (size < 1 || bytes[0] == 'B') && (size < 2 || bytes[1] == 'M');
        const uint64_t needed = bmSoFar ? minimum : size;
        return {needed, needed};
    }
    const uint32_t headerSize = Load32(bytes + kFileHeaderSize);
    if (bytes[0] != 'B' || bytes[1] != 'M' ||
        (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize))
        return {minimum, minimum};
    uint64_t headers = kFileHeaderSize + headerSize;
    if (size < headers) return {headers, headers};
    Header h;
    if (ReadHeader(bytes, size, &h) != BitmapFailure::None || LargerThan(h, largestSide))
        return {headers, headers};
    const uint64_t needed = h.pixelOffset + PixelBytesNeeded(h);
    const uint64_t reach =
        h.rle ? h.pixelOffset + LongestRleStream(uint64_t(h.width), h.rows) : needed;
    return {needed, reach > needed ? reach : needed};
}

#include "render/bitmap_decode.h"

#include <cstdlib>
#include <cstring>
#include <new>

// x86 processors get vector code for the 24-bit rows; the 32-bit build's baseline
// includes SSE2 (cmake/compiler_flags.cmake), x86-64's always does.
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && defined(__GNUC__)
#define HALLWAY_X86_SIMD 1
#include <immintrin.h>
#else
#define HALLWAY_X86_SIMD 0
#endif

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
//   the end-of-bitmap code, and a top-down RLE file are refused.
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

// Byte j of a 48-byte block (16 pixels) takes its value from j+2, j or j-2: BGR becomes
// RGB by three masked, shifted copies of the input.
struct SwapMasks {
    alignas(16) uint8_t fromNext[48];
    alignas(16) uint8_t keep[48];
    alignas(16) uint8_t fromPrevious[48];
};

constexpr SwapMasks MakeSwapMasks() {
    SwapMasks m{};
    for (int j = 0; j < 48; ++j) {
        m.fromNext[j] = j % 3 == 0 ? 0xFF : 0;
        m.keep[j] = j % 3 == 1 ? 0xFF : 0;
        m.fromPrevious[j] = j % 3 == 2 ? 0xFF : 0;
    }
    return m;
}

constexpr SwapMasks kSwapMasks = MakeSwapMasks();

// Pixels [from, n) one by one.
void SwapTail(const uint8_t* src, uint8_t* dst, size_t from, size_t n) {
    for (size_t i = from; i < n; ++i) {
        dst[3 * i] = src[3 * i + 2];
        dst[3 * i + 1] = src[3 * i + 1];
        dst[3 * i + 2] = src[3 * i];
    }
}

// Each SwapBlocks variant converts a leading part of a row and gives the number of
// pixels it did; SwapTail does the rest. The mask variants read the two bytes before
// src (masked out, but loaded): callers guarantee they exist, which holds for any row
// of a file, since the headers precede the pixel bits. They do whole 48-byte blocks
// whose byte 47+2 still lies in the row.
#if HALLWAY_X86_SIMD
// SSE2, which every x86-64 processor and the 32-bit build's baseline have: three
// unaligned loads, masked and merged, per 16 bytes.
size_t SwapBlocksSse2(const uint8_t* src, uint8_t* dst, size_t n) {
    const size_t bytes = n * 3;
    const size_t blocks = bytes >= 2 ? (bytes - 2) / 48 : 0;
    const __m128i* next = reinterpret_cast<const __m128i*>(kSwapMasks.fromNext);
    const __m128i* keep = reinterpret_cast<const __m128i*>(kSwapMasks.keep);
    const __m128i* prev = reinterpret_cast<const __m128i*>(kSwapMasks.fromPrevious);
    const __m128i n0 = _mm_load_si128(next), n1 = _mm_load_si128(next + 1), n2 = _mm_load_si128(next + 2);
    const __m128i k0 = _mm_load_si128(keep), k1 = _mm_load_si128(keep + 1), k2 = _mm_load_si128(keep + 2);
    const __m128i p0 = _mm_load_si128(prev), p1 = _mm_load_si128(prev + 1), p2 = _mm_load_si128(prev + 2);
    auto part = [](const uint8_t* s, __m128i mn, __m128i mk, __m128i mp) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2)), mn);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), mk);
        const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s - 2)), mp);
        return _mm_or_si128(_mm_or_si128(a, b), c);
    };
    for (size_t k = 0; k < blocks; ++k) {
        const uint8_t* s = src + 48 * k;
        __m128i* d = reinterpret_cast<__m128i*>(dst + 48 * k);
        _mm_storeu_si128(d, part(s, n0, k0, p0));
        _mm_storeu_si128(d + 1, part(s + 16, n1, k1, p1));
        _mm_storeu_si128(d + 2, part(s + 32, n2, k2, p2));
    }
    return blocks * 16;
}

// SSSE3's byte shuffle swaps four pixels in one instruction: 16 bytes are loaded and
// stored for every 12 converted, each store's last 4 bytes rewritten by the next one.
__attribute__((target("ssse3"))) size_t SwapBlocksSsse3(const uint8_t* src, uint8_t* dst,
                                                        size_t n) {
    const size_t bytes = n * 3;
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    size_t i = 0;
    // 16 pixels per round: four loads of 16 bytes starting 12 apart, the last ending 4
    // bytes past the 48 converted, which must still lie in the row.
    for (; i + 48 + 4 <= bytes; i += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 24));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 36));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_shuffle_epi8(a, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), _mm_shuffle_epi8(b, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 24), _mm_shuffle_epi8(c, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 36), _mm_shuffle_epi8(d, order));
    }
    return i / 3;
}
#else
// Elsewhere plain arrays of fixed length, which compilers turn into vector code.
size_t SwapBlocksPortable(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n) {
    const size_t bytes = n * 3;
    const size_t blocks = bytes >= 2 ? (bytes - 2) / 48 : 0;
    for (size_t k = 0; k < blocks; ++k) {
        const uint8_t* s = src + 48 * k;
        uint8_t* d = dst + 48 * k;
        for (int j = 0; j < 48; ++j)
            d[j] = uint8_t((s[j + 2] & kSwapMasks.fromNext[j]) | (s[j] & kSwapMasks.keep[j]) |
                           (s[j - 2] & kSwapMasks.fromPrevious[j]));
    }
    return blocks * 16;
}
#endif

using SwapBlocks = size_t (*)(const uint8_t*, uint8_t*, size_t);

// Chosen once, by what the processor running the program offers.
SwapBlocks ChooseSwapBlocks() {
#if HALLWAY_X86_SIMD
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3")) return SwapBlocksSsse3;
    return SwapBlocksSse2;
#else
    return SwapBlocksPortable;
#endif
}

void RowBgr24(const uint8_t* src, uint8_t* dst, size_t n) {
    static const SwapBlocks swapBlocks = ChooseSwapBlocks();
    SwapTail(src, dst, swapBlocks(src, dst, n), n);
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
            tables->byte[b][v] = b == 0 ? (uint64_t(1) << (kScaleBits - 1)) *
                                              (1 | uint64_t(1) << kSlotBits |
                                               uint64_t(1) << (2 * kSlotBits))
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

struct Header {
    int64_t width = 0;
    int64_t height = 0;  // as stored: negative for a top-down file
    unsigned planes = 0;
    unsigned bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    bool core = false;
};

bool ValidDepthAndCompression(const Header& h) {
    switch (h.compression) {
        case kBiRgb:
            return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 ||
                   h.bitCount == 24 || h.bitCount == 32;
        case kBiRle8:
            return h.bitCount == 8;
        case kBiRle4:
            return h.bitCount == 4;
        case kBiBitfields:
            return h.bitCount == 16 || h.bitCount == 32;
        default:
            return false;
    }
}

}  // namespace

BitmapFailure DecodeBitmap(const uint8_t* bytes, size_t size, LoadedImage** image) {
    *image = nullptr;
    if (size < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return BitmapFailure::UnknownFormat;
    const uint32_t headerSize = Load32(bytes + kFileHeaderSize);
    if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize)
        return BitmapFailure::UnknownFormat;
    if (size < kFileHeaderSize + headerSize) return BitmapFailure::ConversionError;

    const uint8_t* info = bytes + kFileHeaderSize;
    Header h;
    if (headerSize == kCoreHeaderSize) {
        h.core = true;
        h.width = Load16(info + 4);
        h.height = Load16(info + 6);
        h.planes = Load16(info + 8);
        h.bitCount = Load16(info + 10);
    } else {
        h.width = int32_t(Load32(info + 4));
        h.height = int32_t(Load32(info + 8));
        h.planes = Load16(info + 12);
        h.bitCount = Load16(info + 14);
        h.compression = Load32(info + 16);
        h.colorsUsed = Load32(info + 32);
    }
    const bool topDown = h.height < 0;
    const uint64_t width = h.width > 0 ? uint64_t(h.width) : 0;
    const uint64_t height = uint64_t(topDown ? -h.height : h.height);
    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    // The image's users size a packed row as width * 3 in int: keep that within int32.
    if (h.planes != 1 || !ValidDepthAndCompression(h) || width == 0 || height == 0 ||
        height > uint64_t(INT32_MAX) || width > uint64_t(INT32_MAX) / 3 || (rle && topDown))
        return BitmapFailure::ConversionError;

    const uint64_t pixelOffset = Load32(bytes + 10);
    const size_t tableStart =
        kFileHeaderSize + headerSize + (h.compression == kBiBitfields ? kMaskBytes : 0);
    if (pixelOffset < tableStart || pixelOffset > size) return BitmapFailure::ConversionError;
    const uint8_t* bits = bytes + pixelOffset;
    const uint64_t available = size - pixelOffset;

    uint32_t palette[256] = {};
    if (h.bitCount <= 8) {
        const uint64_t entrySize = h.core ? 3 : 4;
        const uint64_t full = uint64_t(1) << h.bitCount;
        uint64_t count = h.colorsUsed == 0 || h.colorsUsed > full ? full : h.colorsUsed;
        const uint64_t room = (pixelOffset - tableStart) / entrySize;
        if (count > room) count = room;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* e = bytes + tableStart + i * entrySize;  // blue, green, red
            palette[i] = uint32_t(e[2]) | uint32_t(e[1]) << 8 | uint32_t(e[0]) << 16;
        }
    }

    FieldTables fields;
    bool plainBgrx = h.bitCount == 32;
    if (h.bitCount == 16 || h.bitCount == 32) {
        uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 16 bits: 5-5-5
        if (h.bitCount == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
        if (h.compression == kBiBitfields) {
            const uint8_t* m = bytes + kFileHeaderSize + headerSize;
            for (int i = 0; i < 3; ++i) masks[i] = Load32(m + 4 * i);
            plainBgrx = h.bitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 &&
                        masks[2] == 0x0000FF;
        }
        if (!plainBgrx && !MakeFieldTables(masks, h.bitCount / 8, &fields))
            return BitmapFailure::ConversionError;
    }

    // The file must hold what it claims before anything is allocated for it.
    const uint64_t rowBits = width * h.bitCount;
    const uint64_t fileRow = (rowBits + 31) / 32 * 4;
    if (rle) {
        if ((width * height + kRlePixelsPerByte - 1) / kRlePixelsPerByte > available)
            return BitmapFailure::ConversionError;
    } else {
        const uint64_t lastRow = (rowBits + 7) / 8;
        if (lastRow > available || height - 1 > (available - lastRow) / fileRow)
            return BitmapFailure::ConversionError;
    }

    const uint64_t outRow = width * 3;
    const uint64_t outBytes = outRow * height;
    if (outBytes > SIZE_MAX) return BitmapFailure::OutOfMemory;
    LoadedImage* result = new (std::nothrow) LoadedImage{int32_t(width), int32_t(height), nullptr};
    if (!result) return BitmapFailure::OutOfMemory;
    // RLE leaves skipped pixels untouched, so its buffer starts black.
    result->pixels = static_cast<uint8_t*>(rle ? std::calloc(size_t(outBytes), 1)
                                               : std::malloc(size_t(outBytes)));
    if (!result->pixels) {
        delete result;
        return BitmapFailure::OutOfMemory;
    }

    if (rle) {
        if (!DecodeRle(bits, bits + available, h.compression == kBiRle4, size_t(width),
                       size_t(height), palette, result->pixels)) {
            FreeLoadedImage(result);
            return BitmapFailure::ConversionError;
        }
        *image = result;
        return BitmapFailure::None;
    }

    const size_t n = size_t(width);
    const size_t rows = size_t(height);
    // Rows with no padding lie back to back in the file as in the output: one long row.
    const bool oneRun = !topDown && fileRow == outRow && h.bitCount == 24;
    for (size_t r = 0; r < (oneRun ? 1 : rows); ++r) {
        // Output row 0 is the picture's bottom row: the file's last row when top-down.
        const uint8_t* src = bits + size_t(fileRow) * (topDown ? rows - 1 - r : r);
        uint8_t* dst = result->pixels + size_t(outRow) * r;
        switch (h.bitCount) {
            case 1: RowIndexed1(src, dst, n, palette); break;
            case 4: RowIndexed4(src, dst, n, palette); break;
            case 8: RowIndexed8(src, dst, n, palette); break;
            case 16: RowFields<2>(src, dst, n, fields); break;
            case 24: RowBgr24(src, dst, oneRun ? n * rows : n); break;
            default:
                if (plainBgrx)
                    RowBgrx32(src, dst, n);
                else
                    RowFields<4>(src, dst, n, fields);
                break;
        }
    }
    *image = result;
    return BitmapFailure::None;
}

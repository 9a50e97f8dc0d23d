#include "render/bgr_swap.h"

// x86 processors get vector code; the 32-bit build's baseline includes SSE2
// (cmake/compiler_flags.cmake), x86-64's always does. The portable variant is built
// everywhere, so that every variant is compiled and tested on every x86 build.
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && defined(__GNUC__)
#define HALLWAY_X86_SIMD 1
#include <immintrin.h>
#else
#define HALLWAY_X86_SIMD 0
#endif

namespace {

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

// Whole 48-byte blocks whose byte 47+2 still lies in the row: the mask variants read
// two bytes past each block and two before it (masked out, but loaded).
size_t MaskBlocks(size_t n) {
    const size_t bytes = n * 3;
    return bytes >= 2 ? (bytes - 2) / 48 : 0;
}

// Plain arrays of fixed length, which compilers turn into vector code.
size_t SwapBlocksPortable(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t n,
                          bool backward) {
    const size_t blocks = MaskBlocks(n);
    for (size_t i = 0; i < blocks; ++i) {
        const size_t k = backward ? blocks - 1 - i : i;
        const uint8_t* s = src + 48 * k;
        uint8_t* d = dst + 48 * k;
        for (int j = 0; j < 48; ++j)
            d[j] = uint8_t((s[j + 2] & kSwapMasks.fromNext[j]) | (s[j] & kSwapMasks.keep[j]) |
                           (s[j - 2] & kSwapMasks.fromPrevious[j]));
    }
    return blocks * 16;
}

#if HALLWAY_X86_SIMD
// SSE2, which every x86-64 processor and the 32-bit build's baseline have (the path of
// older 32-bit machines without SSSE3): three unaligned loads, masked and merged, per
// 16 bytes.
size_t SwapBlocksSse2(const uint8_t* src, uint8_t* dst, size_t n, bool backward) {
    const size_t blocks = MaskBlocks(n);
    const __m128i* next = reinterpret_cast<const __m128i*>(kSwapMasks.fromNext);
    const __m128i* keep = reinterpret_cast<const __m128i*>(kSwapMasks.keep);
    const __m128i* prev = reinterpret_cast<const __m128i*>(kSwapMasks.fromPrevious);
    const __m128i n0 = _mm_load_si128(next), n1 = _mm_load_si128(next + 1),
                  n2 = _mm_load_si128(next + 2);
    const __m128i k0 = _mm_load_si128(keep), k1 = _mm_load_si128(keep + 1),
                  k2 = _mm_load_si128(keep + 2);
    const __m128i p0 = _mm_load_si128(prev), p1 = _mm_load_si128(prev + 1),
                  p2 = _mm_load_si128(prev + 2);
    auto part = [](const uint8_t* s, __m128i mn, __m128i mk, __m128i mp) {
        const __m128i a =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2)), mn);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), mk);
        const __m128i c =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s - 2)), mp);
        return _mm_or_si128(_mm_or_si128(a, b), c);
    };
    for (size_t i = 0; i < blocks; ++i) {
        const size_t k = backward ? blocks - 1 - i : i;
        const uint8_t* s = src + 48 * k;
        __m128i* d = reinterpret_cast<__m128i*>(dst + 48 * k);
        _mm_storeu_si128(d, part(s, n0, k0, p0));
        _mm_storeu_si128(d + 1, part(s + 16, n1, k1, p1));
        _mm_storeu_si128(d + 2, part(s + 32, n2, k2, p2));
    }
    return blocks * 16;
}

// SSSE3's byte shuffle: each 16 bytes of the output gathered from the two or three
// aligned 16-byte parts of the 48-byte block that hold its bytes, so every byte is
// loaded and stored once and nothing outside the block is read. Whole rows of 16 pixels
// (128-pixel pictures) leave no tail.
__attribute__((target("ssse3"))) size_t SwapBlocksSsse3(const uint8_t* src, uint8_t* dst, size_t n,
                                                        bool backward) {
    const char z = char(0x80);  // a shuffle index that gives 0
    const __m128i a0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, z);
    const __m128i b0 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, 1);
    const __m128i a1 = _mm_setr_epi8(z, 15, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
    const __m128i b1 = _mm_setr_epi8(0, z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, z, 15);
    const __m128i c1 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, 0, z);
    const __m128i b2 = _mm_setr_epi8(14, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
    const __m128i c2 = _mm_setr_epi8(z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    const size_t blocks = n / 16;
    for (size_t i = 0; i < blocks; ++i) {
        const size_t k = backward ? blocks - 1 - i : i;
        const __m128i* s = reinterpret_cast<const __m128i*>(src + 48 * k);
        __m128i* d = reinterpret_cast<__m128i*>(dst + 48 * k);
        const __m128i a = _mm_loadu_si128(s);
        const __m128i b = _mm_loadu_si128(s + 1);
        const __m128i c = _mm_loadu_si128(s + 2);
        _mm_storeu_si128(d, _mm_or_si128(_mm_shuffle_epi8(a, a0), _mm_shuffle_epi8(b, b0)));
        _mm_storeu_si128(
            d + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, a1), _mm_shuffle_epi8(b, b1)),
                                _mm_shuffle_epi8(c, c1)));
        _mm_storeu_si128(d + 2, _mm_or_si128(_mm_shuffle_epi8(b, b2), _mm_shuffle_epi8(c, c2)));
    }
    return blocks * 16;
}
#endif

const SwapVariant* Variants(size_t* count) {
#if HALLWAY_X86_SIMD
    __builtin_cpu_init();
    static const SwapVariant variants[] = {
        {"SSSE3", SwapBlocksSsse3, __builtin_cpu_supports("ssse3") != 0},
        {"SSE2", SwapBlocksSse2, true},
        {"portable", SwapBlocksPortable, true},
    };
#else
    static const SwapVariant variants[] = {{"portable", SwapBlocksPortable, true}};
#endif
    *count = sizeof variants / sizeof variants[0];
    return variants;
}

// Chosen once: the first variant the processor running the program supports.
SwapBlocks ChooseSwapBlocks() {
    size_t count = 0;
    const SwapVariant* variants = Variants(&count);
    for (size_t i = 0; i < count; ++i)
        if (variants[i].supported) return variants[i].blocks;
    return SwapBlocksPortable;
}

}  // namespace

void SwapTail(const uint8_t* src, uint8_t* dst, size_t from, size_t n) {
    for (size_t i = from; i < n; ++i) {
        dst[3 * i] = src[3 * i + 2];
        dst[3 * i + 1] = src[3 * i + 1];
        dst[3 * i + 2] = src[3 * i];
    }
}

// NOTE: a load waits for any store still in flight whose address agrees with its own in
// the low 12 bits (4 KiB aliasing). Converting from the first block on, with the output
// a little way ahead of the input in those bits, makes most loads wait for the stores of
// the blocks before; from the last block back, the same rows run clear. The other way
// round holds for output a little way behind.
bool SwapBackward(const uint8_t* src, const uint8_t* dst) {
    const uintptr_t ahead =
        (reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src)) % 4096;
    return ahead != 0 && ahead < 2048;
}

void SwapBgrRow(const uint8_t* src, uint8_t* dst, size_t n) {
    static const SwapBlocks swapBlocks = ChooseSwapBlocks();
    SwapTail(src, dst, swapBlocks(src, dst, n, SwapBackward(src, dst)), n);
}

size_t SwapVariants(const SwapVariant** variants) {
    size_t count = 0;
    *variants = Variants(&count);
    return count;
}

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/bgr_swap.h"

namespace {

// Blue-green-red pixels whose three bytes all differ from pixel to pixel.
std::vector<uint8_t> Row(size_t pixels) {
    std::vector<uint8_t> bgr(pixels * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(i * 7 + 3);
    return bgr;
}

std::vector<uint8_t> ScalarSwap(const std::vector<uint8_t>& bgr) {
    std::vector<uint8_t> rgb(bgr.size());
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
        rgb[i] = bgr[i + 2];
        rgb[i + 1] = bgr[i + 1];
        rgb[i + 2] = bgr[i];
    }
    return rgb;
}

constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;

// Converts with blocks (or SwapBgrRow when null). The source is a heap buffer of exactly
// the two bytes before the row and the row, so a read past the row shows under the
// sanitizers; the target has guard bytes on both sides.
std::vector<uint8_t> Convert(SwapBlocks blocks, bool backward, const std::vector<uint8_t>& bgr) {
    const size_t n = bgr.size() / 3;
    std::vector<uint8_t> source(2 + bgr.size(), 0xEE);
    std::copy(bgr.begin(), bgr.end(), source.begin() + 2);
    std::vector<uint8_t> target(kGuard + bgr.size() + kGuard, kGuardByte);
    const uint8_t* src = source.data() + 2;
    uint8_t* dst = target.data() + kGuard;
    if (blocks) {
        const size_t done = blocks(src, dst, n, backward);
        EXPECT_LE(done, n);
        SwapTail(src, dst, done, n);
    } else {
        SwapBgrRow(src, dst, n);
    }
    for (size_t i = 0; i < kGuard; ++i) {
        EXPECT_EQ(target[i], kGuardByte) << "written before the row";
        EXPECT_EQ(target[kGuard + bgr.size() + i], kGuardByte) << "written past the row";
    }
    return std::vector<uint8_t>(target.begin() + kGuard, target.end() - kGuard);
}

// Row lengths around the edges of the 16-pixel blocks (the mask variants need two bytes
// past a block, SSSE3 four), and one run of several rows as a 24-bit file without
// padding is converted.
const size_t kLengths[] = {0,  1,  2,  3,  4,  15, 16, 17, 18, 19, 31,  32,
                           33, 34, 35, 47, 48, 49, 50, 63, 64, 65, 128, 36 * 3};

TEST(BgrSwap, EveryVariantMatchesTheScalarSwap) {
    const SwapVariant* variants = nullptr;
    const size_t count = SwapVariants(&variants);
    ASSERT_GE(count, 1u);
    for (size_t v = 0; v <= count; ++v) {
        const bool chosen = v == count;  // the run-time choice, through SwapBgrRow
        SCOPED_TRACE(chosen ? "SwapBgrRow" : variants[v].name);
        if (!chosen && !variants[v].supported) {
            std::printf("%s: not supported by this processor, not run\n", variants[v].name);
            continue;
        }
        for (size_t n : kLengths)
            for (bool backward : {false, true}) {
                SCOPED_TRACE(std::to_string(n) +
                             (backward ? " pixels, last block first" : " pixels"));
                const std::vector<uint8_t> bgr = Row(n);
                EXPECT_EQ(Convert(chosen ? nullptr : variants[v].blocks, backward, bgr),
                          ScalarSwap(bgr));
            }
    }
}

// Every x86 build holds every variant; the SSE2 one is what processors without SSSE3
// run, whatever this one offers.
TEST(BgrSwap, X86BuildsHoldEveryVariant) {
#if defined(__x86_64__) || defined(__i386__)
    const SwapVariant* variants = nullptr;
    const size_t count = SwapVariants(&variants);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.push_back(variants[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"SSSE3", "SSE2", "portable"}));
#else
    GTEST_SKIP() << "not an x86 build";
#endif
}

}  // namespace

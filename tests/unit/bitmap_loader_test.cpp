#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "render/bitmap_loader.h"
#include "support/fake_platform.h"
#include "support/process_state.h"
#include "support/settle_clock.h"
#include "support/work_dir.h"
#include "tools/bmp_writer.h"

namespace {

namespace fs = std::filesystem;
using bmp_writer::Bitmap;
using bmp_writer::Rgb;

const char kUnknown[] = "Unknown DIB file format.";
const char kConversion[] = "Image file conversion error.";

std::string OpenFailedText(const std::string& path) {
    return "Failed to open DIB file " + path + ".\n";
}

// Distinct colours whose three channels all differ, so a swapped channel shows.
std::vector<Rgb> Palette(size_t n) {
    std::vector<Rgb> p;
    for (size_t i = 0; i < n; ++i)
        p.push_back({uint8_t(i * 37 + 11), uint8_t(255 - i * 13), uint8_t(i * 101 + 7)});
    return p;
}

// Packed RGB, bottom row first, from colours given top row first.
std::vector<uint8_t> BottomUp(int width, const std::vector<Rgb>& topRowFirst) {
    const size_t rows = topRowFirst.size() / size_t(width);
    std::vector<uint8_t> out;
    for (size_t r = rows; r-- > 0;)
        for (size_t x = 0; x < size_t(width); ++x) {
            const Rgb& c = topRowFirst[r * size_t(width) + x];
            out.insert(out.end(), {c.r, c.g, c.b});
        }
    return out;
}

const Rgb kBlack{0, 0, 0};

struct Result {
    bool loaded = false;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

class BitmapLoader : public ::testing::Test {
protected:
    // Every test uses the same relative paths: what the loader saw of a path in one
    // test must be gone in the next.
    void SetUp() override { ResetProcessRecords(); }
    void TearDown() override { ResetProcessRecords(); }

    static std::string Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(bmp_writer::WriteFile(path, bytes)) << path;
        return path;
    }

    // A frame's load. A failed one is looked at again once the file has held still for
    // the settle time, as the frames of a user who waits do: a file short of its headers
    // is reported only then.
    static Result Load(const std::string& path) {
        Result r;
        BeginPictureFrame();
        LoadedImage* image = LoadBitmapImage(path.c_str(), INT32_MAX, nullptr);
        if (!image) {
            LetSettle();
            image = LoadBitmapImage(path.c_str(), INT32_MAX, nullptr);
        }
        if (!image) return r;
        r.loaded = true;
        r.width = image->width;
        r.height = image->height;
        const size_t bytes = size_t(image->width) * size_t(image->height) * 3;
        r.rgb.assign(image->pixels, image->pixels + bytes);
        FreeLoadedImage(image);
        return r;
    }

    Result LoadBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        return Load(Write(name, bytes));
    }

    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const fake_platform::Box& box : fake_platform::Boxes()) texts.push_back(box.text);
        return texts;
    }

    ScopedWorkDir dir_;
    ScopedSettleClock clock_;
};

// ---- Decoding ----

struct DepthCase {
    const char* name;
    uint32_t headerSize;
    uint16_t bitCount;
    bool topDown;
    std::vector<Rgb> palette;
    std::vector<uint32_t> pixels;  // 3 x 2, top row first
    std::vector<Rgb> expected;     // top row first
};

std::vector<Rgb> Lookup(const std::vector<Rgb>& palette, const std::vector<uint32_t>& indices) {
    std::vector<Rgb> out;
    for (uint32_t i : indices) out.push_back(palette[i]);
    return out;
}

std::vector<DepthCase> DepthCases() {
    const std::vector<uint32_t> one = {0, 1, 1, 1, 0, 0};
    const std::vector<uint32_t> four = {0, 15, 7, 9, 3, 12};
    const std::vector<uint32_t> eight = {0, 255, 128, 17, 200, 1};
    const std::vector<uint32_t> rgb24 = {0x102030, 0x405060, 0x708090,
                                         0xA0B0C0, 0xD0E0F0, 0x0A1B2C};
    const std::vector<Rgb> rgb24Colours = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60},
                                           {0x70, 0x80, 0x90}, {0xA0, 0xB0, 0xC0},
                                           {0xD0, 0xE0, 0xF0}, {0x0A, 0x1B, 0x2C}};
    // 32 bits: the fourth byte is not colour.
    const std::vector<uint32_t> rgb32 = {0x7F102030, 0xFF405060, 0x01708090,
                                         0x00A0B0C0, 0x80D0E0F0, 0x330A1B2C};
    // 16 bits, 5-5-5: 31 is 255, 16 is 132; the top bit is not colour.
    const std::vector<uint32_t> rgb555 = {0x7C00, 0x03E0, 0x001F, 0xFFFF, 0x0000, 0x421F};
    const std::vector<Rgb> rgb555Colours = {{255, 0, 0},     {0, 255, 0}, {0, 0, 255},
                                            {255, 255, 255}, {0, 0, 0},   {132, 132, 255}};
    const auto p2 = Palette(2), p16 = Palette(16), p256 = Palette(256);
    const uint32_t core = bmp_writer::kCoreHeaderSize, info = bmp_writer::kInfoHeaderSize;
    return {
        {"core 1 bit", core, 1, false, p2, one, Lookup(p2, one)},
        {"core 4 bits", core, 4, false, p16, four, Lookup(p16, four)},
        {"core 8 bits", core, 8, false, p256, eight, Lookup(p256, eight)},
        {"core 24 bits", core, 24, false, {}, rgb24, rgb24Colours},
        {"info 1 bit", info, 1, false, p2, one, Lookup(p2, one)},
        {"info 4 bits", info, 4, false, p16, four, Lookup(p16, four)},
        {"info 8 bits", info, 8, false, p256, eight, Lookup(p256, eight)},
        {"info 16 bits", info, 16, false, {}, rgb555, rgb555Colours},
        {"info 24 bits", info, 24, false, {}, rgb24, rgb24Colours},
        {"info 32 bits", info, 32, false, {}, rgb32, rgb24Colours},
        {"top-down 1 bit", info, 1, true, p2, one, Lookup(p2, one)},
        {"top-down 4 bits", info, 4, true, p16, four, Lookup(p16, four)},
        {"top-down 8 bits", info, 8, true, p256, eight, Lookup(p256, eight)},
        {"top-down 16 bits", info, 16, true, {}, rgb555, rgb555Colours},
        {"top-down 24 bits", info, 24, true, {}, rgb24, rgb24Colours},
        {"top-down 32 bits", info, 32, true, {}, rgb32, rgb24Colours},
    };
}

// Three pixels wide, so every depth has padded file rows; both rows differ left to right.
TEST_F(BitmapLoader, DecodesEveryDepthAndHeaderToBottomUpRgb) {
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        b.width = 3;
        b.height = 2;
        b.headerSize = c.headerSize;
        b.bitCount = c.bitCount;
        b.topDown = c.topDown;
        b.palette = c.palette;
        b.pixels = c.pixels;
        const Result r = LoadBytes(std::string(c.name) + ".bmp", bmp_writer::Build(b));
        ASSERT_TRUE(r.loaded);
        EXPECT_EQ(r.width, 3);
        EXPECT_EQ(r.height, 2);
        EXPECT_EQ(r.rgb, BottomUp(3, c.expected));
    }
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

// What one stored pixel means, read the slow way.
Rgb Reference(uint16_t bitCount, const std::vector<Rgb>& palette, uint32_t v) {
    if (bitCount <= 8) return palette[v];
    if (bitCount == 16) {
        auto five = [](uint32_t c) { return uint8_t((c * 255 + 15) / 31); };
        return {five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31)};
    }
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Rows long enough for the multi-pixel steps of every conversion and their tails; 36
// pixels of 24 bits have unpadded rows, which the loader may convert as one run.
TEST_F(BitmapLoader, WideRowsMatchAPixelByPixelReading) {
    const auto palette = Palette(256);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    struct Kind {
        uint16_t bitCount;
        uint32_t compression;
    };
    const Kind kinds[] = {{1, bmp_writer::kBiRgb},  {4, bmp_writer::kBiRgb},
                          {8, bmp_writer::kBiRgb},  {16, bmp_writer::kBiRgb},
                          {24, bmp_writer::kBiRgb}, {32, bmp_writer::kBiRgb},
                          {8, bmp_writer::kBiRle8}, {4, bmp_writer::kBiRle4}};
    for (const Kind& kind : kinds)
        for (int width : {36, 37, 64})
            for (bool topDown : {false, true}) {
                if (topDown && kind.compression != bmp_writer::kBiRgb) continue;
                const std::string name = std::to_string(kind.bitCount) + "_" +
                                         std::to_string(kind.compression) + "_" +
                                         std::to_string(width) + (topDown ? "_td" : "");
                SCOPED_TRACE(name);
                Bitmap b;
                b.width = width;
                b.height = 3;
                b.bitCount = kind.bitCount;
                b.compression = kind.compression;
                b.topDown = topDown;
                if (kind.bitCount <= 8) b.palette = palette;
                std::vector<Rgb> expected;
                for (int i = 0; i < width * 3; ++i) {
                    uint32_t v = next() >> 8;
                    if (kind.bitCount <= 8) v &= (1u << kind.bitCount) - 1;
                    if (kind.bitCount == 16) v &= 0xFFFF;
                    if (kind.compression != bmp_writer::kBiRgb && i % 7 < 3)
                        v = b.pixels.empty() ? 0 : b.pixels.back();  // runs to encode
                    b.pixels.push_back(v);
                    expected.push_back(Reference(kind.bitCount, palette, v));
                }
                const Result r = LoadBytes(name + ".bmp", bmp_writer::Build(b));
                ASSERT_TRUE(r.loaded);
                EXPECT_EQ(r.rgb, BottomUp(width, expected));
            }
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

Bitmap RleBitmap(uint16_t bitCount, int32_t width, int32_t height, std::vector<uint8_t> stream) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.bitCount = bitCount;
    b.compression = bitCount == 8 ? bmp_writer::kBiRle8 : bmp_writer::kBiRle4;
    b.palette = Palette(bitCount == 8 ? 256 : 16);
    b.rawBits = std::move(stream);
    b.useRawBits = true;
    return b;
}

TEST_F(BitmapLoader, Rle8RunsAbsoluteRunsAndEscapes) {
    const Bitmap b = RleBitmap(8, 5, 4,
                               {
                                   2, 1,              // P1 P1
                                   0, 3, 2, 3, 0, 0,  // absolute P2 P3 P0, padded
                                   0, 0,              // end of line
                                   1, 2,              // P2
                                   0, 2, 2, 1,        // delta: 2 right, 1 up
                                   2, 3,              // P3 P3
                                   0, 1,              // end of bitmap: top row unwritten
                               });
    const auto& p = b.palette;
    const Rgb K = kBlack;
    const Result r = LoadBytes("rle8.bmp", bmp_writer::Build(b));
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.rgb, BottomUp(5, {K,    K,    K,    K,    K,     // top row
                                  K,    K,    K,    p[3], p[3],  //
                                  p[2], K,    K,    K,    K,     //
                                  p[1], p[1], p[2], p[3], p[0]}));
}

TEST_F(BitmapLoader, Rle4AlternatingRunsAndPaddedAbsoluteRuns) {
    // clang-format off
    const Bitmap b = RleBitmap(4, 5, 3,
                               {
                                   5, 0x12,                    // P1 P2 P1 P2 P1
                                   0, 0,                       // end of line
                                   0, 5, 0xAB, 0xCD, 0xE0, 0,  // absolute: 5 nibbles, padded
                                   0, 0,                       // end of line
                                   3, 0xFF,                    // P15 x 3, then early end
                                   0, 1,
                               });
    // clang-format on
    const auto& p = b.palette;
    const Result r = LoadBytes("rle4.bmp", bmp_writer::Build(b));
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.rgb, BottomUp(5, {p[15], p[15], p[15], kBlack, kBlack,  //
                                  p[10], p[11], p[12], p[13], p[14],    //
                                  p[1], p[2], p[1], p[2], p[1]}));
}

// The decoded rows are kept from one image to the next and lent to one image at a
// time: an image held while another is decoded keeps its pixels, and rows an RLE
// stream skips are black, whatever the image before left in the buffer.
TEST_F(BitmapLoader, KeptRowsCarryNothingOver) {
    Bitmap white;
    white.width = 8;
    white.height = 4;
    white.pixels.assign(8 * 4, 0xFFFFFF);
    Write("white.bmp", bmp_writer::Build(white));
    // Two runs on the bottom row, the rest skipped by an early end of bitmap.
    const Bitmap rle = RleBitmap(8, 8, 4, {2, 1, 6, 2, 0, 1});
    Write("rle.bmp", bmp_writer::Build(rle));
    const auto& p = rle.palette;
    std::vector<Rgb> rleTopFirst(8 * 3, kBlack);
    for (int x = 0; x < 8; ++x) rleTopFirst.push_back(p[x < 2 ? 1 : 2]);
    const std::vector<uint8_t> rleRows = BottomUp(8, rleTopFirst);
    const std::vector<uint8_t> whiteRows(8 * 4 * 3, 0xFF);
    auto rows = [](const LoadedImage* image) {
        return std::vector<uint8_t>(image->pixels,
                                    image->pixels + size_t(image->width) * image->height * 3);
    };

    LoadedImage* held = LoadBitmapImage("white.bmp", INT32_MAX, nullptr);
    LoadedImage* next = LoadBitmapImage("rle.bmp", INT32_MAX, nullptr);
    ASSERT_TRUE(held && next);
    EXPECT_EQ(rows(next), rleRows);
    EXPECT_EQ(rows(held), whiteRows);
    FreeLoadedImage(next);
    FreeLoadedImage(held);

    for (int round = 0; round < 2; ++round) {
        FreeLoadedImage(LoadBitmapImage("white.bmp", INT32_MAX, nullptr));
        LoadedImage* image = LoadBitmapImage("rle.bmp", INT32_MAX, nullptr);
        ASSERT_TRUE(image);
        EXPECT_EQ(rows(image), rleRows);
        FreeLoadedImage(image);
    }
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

Bitmap FieldsBitmap(uint16_t bitCount, std::array<uint32_t, 3> masks,
                    std::vector<uint32_t> pixels) {
    Bitmap b;
    b.width = int32_t(pixels.size());
    b.height = 1;
    b.bitCount = bitCount;
    b.compression = bmp_writer::kBiBitfields;
    b.masks = masks;
    b.pixels = std::move(pixels);
    return b;
}

TEST_F(BitmapLoader, BitFields565) {
    // Red 31 and 16, green 63, 32 and 1, blue 31 and 1: rounded, not bit-shifted.
    const Bitmap b =
        FieldsBitmap(16, {0xF800, 0x07E0, 0x001F},
                     {0xF800, 0x07E0, 0x001F, 31u << 11 | 32u << 5 | 1, 16u << 11 | 1u << 5});
    const Result r = LoadBytes("565.bmp", bmp_writer::Build(b));
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.rgb,
              BottomUp(5, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 130, 8}, {132, 4, 0}}));

    // A 16-bit pixel is two bytes: mask bits above them see nothing of the next pixel.
    const Bitmap wide = FieldsBitmap(16, {0xFF0000, 0xFF00, 0xFF}, {0x1234, 0xFFFF, 0x5678});
    const Result w = LoadBytes("16 high mask.bmp", bmp_writer::Build(wide));
    ASSERT_TRUE(w.loaded);
    EXPECT_EQ(w.rgb, BottomUp(3, {{0, 0x12, 0x34}, {0, 0xFF, 0xFF}, {0, 0x56, 0x78}}));
}

// Every value of an n-bit channel lands on round(v * 255 / (2^n - 1)); wider channels
// keep their top 8 bits; masks may sit anywhere and in any order; an empty mask gives 0.
TEST_F(BitmapLoader, BitFieldChannelsOfEveryWidthScaleToFullRange) {
    for (unsigned bits = 1; bits <= 12; ++bits) {
        SCOPED_TRACE(bits);
        const uint32_t top = (1u << bits) - 1;
        std::vector<uint32_t> pixels;
        std::vector<Rgb> expected;
        for (uint32_t v = 0; v <= top; ++v) {
            // Red: the n-bit field at bit 3; green: the top byte holding v's low bits.
            pixels.push_back(v << 3 | (v & 0xFF) << 24);
            const uint8_t red =
                bits <= 8 ? uint8_t((v * 255 * 2 + top) / (2 * top)) : uint8_t(v >> (bits - 8));
            expected.push_back({red, uint8_t(v & 0xFF), 0});
        }
        const Bitmap b = FieldsBitmap(32, {top << 3, 0xFF000000, 0}, pixels);
        const Result r = LoadBytes("fields" + std::to_string(bits) + ".bmp", bmp_writer::Build(b));
        ASSERT_TRUE(r.loaded);
        EXPECT_EQ(r.rgb, BottomUp(int(pixels.size()), expected));
    }
}

TEST_F(BitmapLoader, ToleratedIrregularities) {
    const auto p = Palette(256);
    struct Case {
        const char* name;
        std::function<void(Bitmap&)> shape;
        std::function<void(std::vector<uint8_t>&)> tweak;
        std::vector<Rgb> expected;  // 3 x 2, top row first
    };
    const std::vector<uint32_t> indices = {0, 1, 2, 3, 200, 255};
    const Rgb K = kBlack;
    const std::vector<Case> cases = {
        {"index past a short table is black",
         [](Bitmap& b) {
             b.palette.resize(3);
             b.colorsUsed = 3;
         },
         nullptr,
         {p[0], p[1], p[2], K, K, K}},
        {"table cut short by the pixel offset",
         [](Bitmap& b) { b.palette.resize(2); },
         nullptr,
         {p[0], p[1], K, K, K, K}},
        {"colours used beyond 2^bits", [](Bitmap& b) { b.colorsUsed = 0x12341234; }, nullptr,
         Lookup(p, indices)},
        {"core table cut short by the pixel offset",
         [](Bitmap& b) {
             b.headerSize = 12;
             b.palette.resize(4);
         },
         nullptr,
         {p[0], p[1], p[2], p[3], K, K}},
        {"last row without its padding", nullptr,
         [](std::vector<uint8_t>& f) { f.resize(f.size() - 1); }, Lookup(p, indices)},
        {"file size and image size fields ignored", nullptr,
         [](std::vector<uint8_t>& f) {
             bmp_writer::Put32(f, bmp_writer::kFileSizeField, 7);
             bmp_writer::Put32(f, bmp_writer::kImageSizeField, 0xFFFFFFF0);
         },
         Lookup(p, indices)},
        {"gap before the pixel bits", [](Bitmap& b) { b.gapBeforeBits = 33; }, nullptr,
         Lookup(p, indices)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        b.width = 3;
        b.height = 2;
        b.bitCount = 8;
        b.palette = p;
        b.pixels = indices;
        if (c.shape) c.shape(b);
        std::vector<uint8_t> file = bmp_writer::Build(b);
        if (c.tweak) c.tweak(file);
        const Result r = LoadBytes(std::string(c.name) + ".bmp", file);
        ASSERT_TRUE(r.loaded);
        EXPECT_EQ(r.rgb, BottomUp(3, c.expected));
    }
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

// ---- Damaged files ----

std::vector<uint8_t> Good24() {
    Bitmap b;
    b.width = 3;
    b.height = 2;
    b.pixels = {1, 2, 3, 4, 5, 6};
    return bmp_writer::Build(b);
}

std::vector<uint8_t> Rle8File(std::vector<uint8_t> stream, int32_t width = 4, int32_t height = 2) {
    return bmp_writer::Build(RleBitmap(8, width, height, std::move(stream)));
}

std::vector<uint8_t> With(std::vector<uint8_t> f, size_t field, uint32_t value) {
    bmp_writer::Put32(f, field, value);
    return f;
}

std::vector<uint8_t> With16(std::vector<uint8_t> f, size_t field, uint16_t value) {
    bmp_writer::Put16(f, field, value);
    return f;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> f, size_t bytes) {
    f.resize(f.size() - bytes);
    return f;
}

std::vector<uint8_t> HeaderOfSize(uint32_t size) {
    Bitmap b;
    b.width = 3;
    b.height = 2;
    b.headerSize = size;
    b.pixels = {1, 2, 3, 4, 5, 6};
    return bmp_writer::Build(b);
}

TEST_F(BitmapLoader, DamagedFilesGiveOneBoxWithTheirText) {
    using namespace bmp_writer;
    Bitmap bad;
    bad.width = 3;
    bad.height = 2;
    bad.bitCount = 2;
    bad.palette = Palette(4);
    const std::vector<uint8_t> twoBit = Build(bad);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;  // null: the open failure's text with the path
    };
    const std::vector<Case> cases = {
        {"empty file", {}, nullptr},
        {"two bytes BM", {'B', 'M'}, kUnknown},
        {"file header only", Cut(Good24(), Good24().size() - 14), kUnknown},
        {"not BM", With16(Good24(), 0, 0x4B50), kUnknown},
        {"header 108", HeaderOfSize(108), kUnknown},
        {"header 124", HeaderOfSize(124), kUnknown},
        {"header 64", HeaderOfSize(64), kUnknown},
        {"header 16", HeaderOfSize(16), kUnknown},
        {"info header cut short", Cut(Good24(), Good24().size() - 30), kConversion},
        {"core header cut short", Cut(HeaderOfSize(12), HeaderOfSize(12).size() - 22), kConversion},
        {"two planes", With16(Good24(), kPlanesField, 2), kConversion},
        {"2 bits", twoBit, kConversion},
        {"64 bits", With16(Good24(), kBitCountField, 64), kConversion},
        {"0 bits", With16(Good24(), kBitCountField, 0), kConversion},
        {"compression 4", With(Good24(), kCompressionField, 4), kConversion},
        {"RLE8 at 24 bits", With(Good24(), kCompressionField, kBiRle8), kConversion},
        {"RLE4 at 8 bits", With(Rle8File({0, 1}), kCompressionField, kBiRle4), kConversion},
        {"bit fields at 24 bits", With(Good24(), kCompressionField, kBiBitfields), kConversion},
        {"non-contiguous mask", Build(FieldsBitmap(16, {0xF00F, 0x0F00, 0x00F0}, {1, 2})),
         kConversion},
        {"width 0", With(Good24(), kWidthField, 0), kConversion},
        {"negative width", With(Good24(), kWidthField, uint32_t(-3)), kConversion},
        {"height 0", With(Good24(), kHeightField, 0), kConversion},
        {"height -2^31", With(Good24(), kHeightField, 0x80000000u), kConversion},
        {"absurd width", With(Good24(), kWidthField, 0x7FFFFFFF), kConversion},
        {"absurd height", With(Good24(), kHeightField, 0x7FFFFFFF), kConversion},
        {"width x height x 3 past 2^32",
         With(With(Good24(), kWidthField, 0x10000), kHeightField, 0x10000), kConversion},
        {"width x height x 3 near 2^62",
         With(With(Good24(), kWidthField, 0x20000000), kHeightField, 0x7FFFFFFF), kConversion},
        {"truncated pixel data", Cut(Good24(), 4), kConversion},
        {"no pixel data", Cut(Good24(), 24), kConversion},
        {"pixel offset past the end", With(Good24(), kPixelOffsetField, 5000), kConversion},
        {"pixel offset inside the header", With(Good24(), kPixelOffsetField, 20), kConversion},
        {"RLE run past the row", Rle8File({5, 1, 0, 1}), kConversion},
        {"RLE absolute run past the row", Rle8File({0, 5, 1, 2, 3, 4, 5, 0, 0, 1}), kConversion},
        {"RLE run after the last row", Rle8File({0, 0, 0, 0, 1, 1, 0, 1}), kConversion},
        {"RLE delta past the right edge", Rle8File({0, 2, 5, 0, 0, 1}), kConversion},
        {"RLE delta past the top", Rle8File({0, 2, 0, 3, 0, 1}), kConversion},
        {"RLE line ends past the top", Rle8File({0, 0, 0, 0, 0, 0, 0, 1}), kConversion},
        {"RLE absolute run cut short", Rle8File({0, 6, 1, 2}), kConversion},
        {"RLE delta cut short", Rle8File({0, 2, 1}), kConversion},
        {"RLE without end of bitmap", Rle8File({4, 1, 0, 0, 4, 2, 0, 0}), kConversion},
        {"RLE empty stream", Rle8File({}), kConversion},
        {"RLE top-down", With(Rle8File({0, 1}), kHeightField, uint32_t(-2)), kConversion},
        {"RLE larger than its bytes can encode", Rle8File({0, 1}, 40000, 40000), kConversion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_platform::Reset();
        const std::string path = Write(std::string(c.name) + ".bmp", c.bytes);
        EXPECT_FALSE(Load(path).loaded);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text ? c.text : OpenFailedText(path)});
    }
}

// The open test let these through a moment before, so they are being replaced: the next
// frame reads them again.
TEST_F(BitmapLoader, PathsThatAreNotRegularFilesAreSilent) {
    fs::create_directory("folder");
    EXPECT_FALSE(Load("missing.bmp").loaded);
    EXPECT_FALSE(Load("folder").loaded);
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

// The file buffer is kept between loads: what a larger file left in it must not stand in
// for the bytes a shorter file lacks.
TEST_F(BitmapLoader, LeftoversOfALargerFileDoNotHideTruncation) {
    Bitmap big;
    big.width = 64;
    big.height = 64;
    big.pixels.assign(64 * 64, 0x336699);
    const std::vector<uint8_t> bytes = bmp_writer::Build(big);
    ASSERT_TRUE(LoadBytes("big.bmp", bytes).loaded);
    EXPECT_FALSE(LoadBytes("cut.bmp", Cut(bytes, 100)).loaded);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kConversion});
}

// A file up to 256 KiB is read in one call, a larger one headers first and then only as
// far as they say: both ways decode alike, whatever follows or is missing.
TEST_F(BitmapLoader, SmallAndLargeFilesDecodeAlike) {
    // 320x320 is read in parts (the rows of a large 24-bit file are swapped as they
    // come); a pixel's colour follows its place, so a part put in the wrong place shows.
    for (int side : {8, 320}) {
        SCOPED_TRACE(side);
        Bitmap b;
        b.width = side;
        b.height = side;
        std::vector<Rgb> topRowFirst;
        for (uint32_t i = 0; i < uint32_t(side * side); ++i) {
            b.pixels.push_back(i * 2654435761u >> 8);
            topRowFirst.push_back({uint8_t(b.pixels.back() >> 16), uint8_t(b.pixels.back() >> 8),
                                   uint8_t(b.pixels.back())});
        }
        const std::vector<uint8_t> expected = BottomUp(side, topRowFirst);
        const std::vector<uint8_t> good = bmp_writer::Build(b);
        std::vector<uint8_t> trailing = good;
        trailing.resize(good.size() + 4096, 0xEE);
        Bitmap gapped = b;
        gapped.gapBeforeBits = 200000;
        std::vector<uint8_t> notBm = good;
        notBm[0] = 'X';
        struct Row {
            const char* name;
            std::vector<uint8_t> bytes;
            const char* text;  // null: loads
        };
        const Row rows[] = {
            {"whole", good, nullptr},
            {"bytes after the image", trailing, nullptr},
            {"bytes between the headers and the image", bmp_writer::Build(gapped), nullptr},
            {"cut short", Cut(good, 100), kConversion},
            {"short of its last byte", Cut(good, 1), kConversion},
            {"taller than the file", With(good, bmp_writer::kHeightField, uint32_t(side) * 2),
             kConversion},
            {"not BM", notBm, kUnknown},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            fake_platform::Reset();
            const Result r = LoadBytes(std::to_string(side) + " " + row.name + ".bmp", row.bytes);
            if (!row.text) {
                ASSERT_TRUE(r.loaded);
                EXPECT_EQ(r.rgb, expected);
                EXPECT_TRUE(fake_platform::Boxes().empty());
            } else {
                EXPECT_FALSE(r.loaded);
                EXPECT_EQ(BoxTexts(), std::vector<std::string>{row.text});
            }
        }
    }
}

// ---- Pictures larger than the caller can use, and huge files ----

// A picture wider or taller than the caller's limit is turned away from its header, at
// every depth, without a box: not damage, only more than a texture can take. Far larger
// ones are refused by their headers alone, before the bytes they lack are missed.
TEST_F(BitmapLoader, PicturesPastTheLimitAreTurnedAwayFromTheirHeaders) {
    constexpr int32_t kLimit = 8;
    struct Depth {
        uint16_t bits;
        uint32_t compression;
    };
    const Depth depths[] = {{1, bmp_writer::kBiRgb},  {4, bmp_writer::kBiRgb},
                            {8, bmp_writer::kBiRgb},  {16, bmp_writer::kBiRgb},
                            {24, bmp_writer::kBiRgb}, {32, bmp_writer::kBiRgb},
                            {4, bmp_writer::kBiRle4}, {8, bmp_writer::kBiRle8}};
    struct Size {
        const char* name;
        int32_t width, height;
        bool pixels;  // false: the headers (and the colour table) only
        bool fits;
    };
    const Size sizes[] = {
        {"at the limit", kLimit, kLimit, true, true},
        {"a pixel wider", kLimit + 1, 2, true, false},
        {"a pixel taller", 4, kLimit + 1, true, false},
        {"33,554,432 wide", 33554432, 1, false, false},
        {"134,217,728 tall", 4, 134217728, false, false},
        {"715,827,882 wide", 715827882, 1, false, false},
    };
    for (const Depth& d : depths)
        for (const Size& z : sizes) {
            SCOPED_TRACE(std::to_string(d.bits) + " bits, compression " +
                         std::to_string(d.compression) + ", " + z.name);
            fake_platform::Reset();
            Bitmap b;
            b.width = z.width;
            b.height = z.height;
            b.bitCount = d.bits;
            b.compression = d.compression;
            if (d.bits <= 8) b.palette = Palette(size_t(1) << d.bits);
            if (z.pixels)
                b.pixels.assign(size_t(z.width) * size_t(z.height), 1);
            else
                b.useRawBits = true;
            const std::string path = Write("limit.bmp", bmp_writer::Build(b));
            bool tooLarge = true;
            LoadedImage* image = LoadBitmapImage(path.c_str(), kLimit, &tooLarge);
            EXPECT_EQ(image != nullptr, z.fits);
            EXPECT_EQ(tooLarge, !z.fits);
            if (image) {
                EXPECT_EQ(image->width, z.width);
                EXPECT_EQ(image->height, z.height);
            }
            FreeLoadedImage(image);
            EXPECT_TRUE(BoxTexts().empty());
        }
}

// An RLE stream is read no further than the longest a picture of its size can need:
// 4 bytes per pixel and row crossed. The longest stream that crosses every pixel and
// row one at a time decodes; one that meets its end code only past the longest is
// refused, as a stream without one.
TEST_F(BitmapLoader, RleStreamsEndWithinTheLongestAPictureCanNeed) {
    const int32_t width = 4, height = 3;
    std::vector<uint8_t> crossing;
    for (int32_t row = 0; row <= height; ++row) {
        for (int32_t x = 0; x < width; ++x) crossing.insert(crossing.end(), {0, 2, 1, 0});
        if (row < height) crossing.insert(crossing.end(), {0, 0});  // end of line
    }
    const std::vector<uint8_t> nothing = {0, 2, 0, 0};  // a delta of nothing
    const size_t longest = 4 * (width + 1) * (height + 1);
    std::vector<uint8_t> atTheLongest = crossing;
    while (atTheLongest.size() + 2 < longest)
        atTheLongest.insert(atTheLongest.end(), nothing.begin(), nothing.end());
    ASSERT_EQ(atTheLongest.size() + 2, longest);
    std::vector<uint8_t> pastIt = atTheLongest;
    pastIt.insert(pastIt.end(), nothing.begin(), nothing.end());
    for (auto* stream : {&crossing, &atTheLongest, &pastIt}) stream->insert(stream->end(), {0, 1});
    struct Row {
        const char* name;
        const std::vector<uint8_t>& stream;
        bool loads;
    };
    const Row rows[] = {
        {"every pixel and row crossed one at a time", crossing, true},
        {"its end code the last bytes of the longest stream", atTheLongest, true},
        {"its end code past the longest stream", pastIt, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fake_platform::Reset();
        const Result result = LoadBytes(std::string(r.name) + ".bmp",
                                        bmp_writer::Build(RleBitmap(8, width, height, r.stream)));
        EXPECT_EQ(result.loaded, r.loads);
        EXPECT_EQ(BoxTexts(),
                  r.loads ? std::vector<std::string>{} : std::vector<std::string>{kConversion});
    }
}

// Bytes this process has read from files so far, where the system counts them.
bool BytesReadSoFar(uint64_t* bytes) {
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (!io) return false;
    unsigned long long n = 0;
    const bool found = std::fscanf(io, "rchar: %llu", &n) == 1;
    std::fclose(io);
    *bytes = n;
    return found;
}

// A small RLE picture at the start of a gigabyte of zeros costs what the picture does:
// the rest is never read, whether the stream ends or is damaged.
TEST_F(BitmapLoader, AHugeFileAfterASmallRlePictureIsReadOnlyAsFarAsItsStream) {
    std::vector<uint8_t> stream;
    for (int row = 0; row < 64; ++row) stream.insert(stream.end(), {64, 1, 0, 0});
    struct Row {
        const char* name;
        bool ended;
    };
    for (const Row& r : {Row{"ended", true}, Row{"without its end code", false}}) {
        SCOPED_TRACE(r.name);
        fake_platform::Reset();
        std::vector<uint8_t> bits = stream;
        if (r.ended) bits.insert(bits.end(), {0, 1});
        const std::string path = Write(std::string("huge ") + r.name + ".bmp",
                                       bmp_writer::Build(RleBitmap(8, 64, 64, bits)));
        fs::resize_file(path, uint64_t(1) << 30);  // sparse: zeros that cost no disk
        uint64_t before = 0, after = 0;
        const bool counted = BytesReadSoFar(&before);
        const Result result = Load(path);
        EXPECT_EQ(result.loaded, r.ended);
        EXPECT_EQ(BoxTexts(),
                  r.ended ? std::vector<std::string>{} : std::vector<std::string>{kConversion});
        if (counted && BytesReadSoFar(&after)) {
            EXPECT_LT(after - before, 64u << 10) << "bytes read";
        }
    }
}

// An RLE picture of 32767 x 32767 may need a stream as long as the largest file a bitmap
// can be (4 GiB less a byte): a 32-bit process has no room for it and says so, rather
// than reading it past the end of a buffer whose size wrapped round.
TEST_F(BitmapLoader, AStreamOf4GibIsOutOfMemoryInA32BitProcess) {
    if (sizeof(size_t) > 4) GTEST_SKIP() << "a 64-bit process may well have the room";
    const std::string path =
        Write("4 GiB stream.bmp", bmp_writer::Build(RleBitmap(8, 32767, 32767, {0, 1})));
    fs::resize_file(path, 0xFFFFFFFFull);  // sparse
    EXPECT_FALSE(Load(path).loaded);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Out of memory."});
}

// ---- Boxes and paths ----

TEST_F(BitmapLoader, BoxIsOwnedByTheFocusWindowAndCaptionedError) {
    HWND focus = reinterpret_cast<HWND>(uintptr_t(0x4242));
    fake_platform::SetFocusWindow(focus);
    EXPECT_FALSE(LoadBytes("bad.bmp", HeaderOfSize(108)).loaded);
    ASSERT_EQ(fake_platform::Boxes().size(), 1u);
    const fake_platform::Box& box = fake_platform::Boxes()[0];
    EXPECT_EQ(box.owner, focus);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.type, MB_OK);
}

// The stored paths use '\'; the file opens on any platform, and the box shows the path
// exactly as it was passed.
TEST_F(BitmapLoader, BackslashPathOpensAndIsShownAsPassed) {
    fs::create_directories("pic");
    Write("pic/good.bmp", Good24());
    Write("pic/empty.bmp", {});
    const std::string base = "pic\\";
    EXPECT_TRUE(Load(base + "good.bmp").loaded);
    EXPECT_FALSE(Load(base + "empty.bmp").loaded);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{OpenFailedText(base + "empty.bmp")});
}

TEST_F(BitmapLoader, FailureIsShownOnceUntilTheFileLoadsAgain) {
    const std::string path = Write("flaky.bmp", Cut(Good24(), 4));
    const std::string other = Write("other.bmp", HeaderOfSize(124));

    EXPECT_FALSE(Load(path).loaded);
    EXPECT_FALSE(Load(path).loaded);
    EXPECT_FALSE(Load(other).loaded);  // another file has its own box
    EXPECT_FALSE(Load(other).loaded);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kConversion, kUnknown}));

    // A different fault in the same file is still the same file's failure.
    Write("flaky.bmp", {});
    EXPECT_FALSE(Load(path).loaded);
    EXPECT_EQ(fake_platform::Boxes().size(), 2u);

    // Repaired: read afresh and loaded at once.
    Write("flaky.bmp", Good24());
    EXPECT_TRUE(Load(path).loaded);
    EXPECT_EQ(fake_platform::Boxes().size(), 2u);

    // Broken again after a success: reported again, once.
    Write("flaky.bmp", HeaderOfSize(108));
    EXPECT_FALSE(Load(path).loaded);
    EXPECT_FALSE(Load(path).loaded);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kConversion, kUnknown, kUnknown}));
}

// The frame loads wall.bmp twice: a file whose content differs between the two reads
// (damaged, then whole) must not bring its box back after every OK. A success in a
// later frame shows the next fault again.
TEST_F(BitmapLoader, AFileWhoseTwoReadsInAFrameDifferIsShownOnce) {
    const std::string path = Write("alternating.bmp", Good24());
    auto loads = [&path] {
        LoadedImage* image = LoadBitmapImage(path.c_str(), INT32_MAX, nullptr);
        FreeLoadedImage(image);
        return image != nullptr;
    };
    for (int frame = 0; frame < 4; ++frame) {
        BeginPictureFrame();
        Write("alternating.bmp", HeaderOfSize(124));
        EXPECT_FALSE(loads());
        Write("alternating.bmp", Good24());
        EXPECT_TRUE(loads());
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kUnknown});
    EXPECT_TRUE(Load(path).loaded);
    Write("alternating.bmp", HeaderOfSize(124));
    EXPECT_FALSE(Load(path).loaded);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kUnknown, kUnknown}));
}

}  // namespace

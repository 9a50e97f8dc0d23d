// Pictures caught while another program writes them, and files that are not pictures
// at all: what the loader reads of them and when it stays silent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "render/bitmap_loader.h"
#include "render/texture_slots.h"
#include "support/fake_platform.h"
#include "support/file_age.h"
#include "support/gl/gl_recorder.h"
#include "tools/bmp_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kSecond = 1000000000;
const char kUnknown[] = "Unknown DIB file format.";
const char kConversion[] = "Image file conversion error.";

TEST(BeingWritten, TheRule) {
    const int64_t now = 1700000000 * kSecond;
    const PictureStamp still{4000, now - 5 * kSecond};
    struct Row {
        const char* name;
        PictureStamp atOpen, atEnd;
        bool cutShort, shortOfHeaders;
        int64_t now;
        bool beingWritten;
    };
    // clang-format off
    const Row rows[] = {
        {"held still", still, still, false, false, now, false},
        {"held still, short: damaged", still, still, false, true, now, false},
        {"grew during the read", still, {8000, still.modified}, false, false, now, true},
        {"shrank during the read", still, {0, still.modified}, false, false, now, true},
        {"rewritten, same size", still, {4000, now}, false, false, now, true},
        {"cut short, then copied back with its old time", still, still, true, false, now, true},
        {"short, changed 0.2 s ago", {4000, now - kSecond / 5}, {4000, now - kSecond / 5}, false,
         true, now, true},
        {"short, changed just under the settle time ago",
         {4000, now - kWritingSettleNs + 1}, {4000, now - kWritingSettleNs + 1}, false, true, now,
         true},
        {"short, changed the settle time ago", {4000, now - kWritingSettleNs},
         {4000, now - kWritingSettleNs}, false, true, now, false},
        {"short, changed later than now (another clock)", {4000, now + kSecond},
         {4000, now + kSecond}, false, true, now, true},
        {"whole, changed 0.2 s ago", {4000, now - kSecond / 5}, {4000, now - kSecond / 5},
         false, false, now, false},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(FileBeingWritten(r.atOpen, r.atEnd, r.cutShort, r.shortOfHeaders, r.now),
                  r.beingWritten);
    }
}

std::vector<uint8_t> Picture(int width, int height) {
    bmp_writer::Bitmap b;
    b.width = width;
    b.height = height;
    for (int i = 0; i < width * height; ++i) b.pixels.push_back(0x010203u * uint32_t(i + 1));
    return bmp_writer::Build(b);
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t n) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
}

// How far the first bytes say a file reaches: all of the image, or, once the headers are
// refused, no more than them; how far the decoder may read of it.
TEST(BeingWritten, HowFarTheHeadersSayTheFileReaches) {
    const std::vector<uint8_t> four = Picture(4, 2);   // rows of 12 bytes
    const std::vector<uint8_t> three = Picture(3, 2);  // rows of 9 bytes, padded to 12
    std::vector<uint8_t> notBm = four;
    notBm[0] = 'P';
    std::vector<uint8_t> longHeader = four;
    bmp_writer::Put32(longHeader, bmp_writer::kHeaderSizeField, 108);
    bmp_writer::Bitmap rle;
    rle.width = 4;
    rle.height = 2;
    rle.bitCount = 8;
    rle.compression = bmp_writer::kBiRle8;
    rle.palette.resize(256);
    rle.rawBits = {4, 1, 0, 0, 4, 2, 0, 1};
    rle.useRawBits = true;
    std::vector<uint8_t> absurd = four;
    bmp_writer::Put32(absurd, bmp_writer::kHeightField, 0x10000000);
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t largestSide;
        uint64_t needed, reach;
    };
    const int32_t any = INT32_MAX;
    // clang-format off
    const Row rows[] = {
        {"nothing yet", {}, any, 18, 18},
        {"B", Prefix(four, 1), any, 18, 18},
        {"the file header", Prefix(four, 14), any, 18, 18},
        {"the header's first half", Prefix(four, 30), any, 54, 54},
        {"the headers", Prefix(four, 54), any, 54 + 24, 54 + 24},
        {"the whole file", four, any, 54 + 24, 54 + 24},
        {"the last row without its padding", three, any, 54 + 12 + 9, 54 + 12 + 9},
        {"not BM", notBm, any, 18, 18},
        {"a 108-byte header", longHeader, any, 18, 18},
        // Runs, deltas and line ends of at most 4 bytes per pixel or row crossed.
        {"compressed: up to the longest stream of 4 x 2", bmp_writer::Build(rle), any,
         54 + 1024 + 1, 54 + 1024 + 4 * 5 * 3},
        {"a height no file holds", absurd, any, 54 + uint64_t(0x10000000 - 1) * 12 + 12,
         54 + uint64_t(0x10000000 - 1) * 12 + 12},
        {"at the limit", four, 4, 54 + 24, 54 + 24},
        {"wider than the limit: the headers alone", four, 3, 54, 54},
        {"taller than the limit: the headers alone", absurd, 4, 54, 54},
        {"compressed, wider than the limit", bmp_writer::Build(rle), 3, 54, 54},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const size_t head = r.bytes.size() < kBitmapHeadBytes ? r.bytes.size() : kBitmapHeadBytes;
        const BitmapExtent extent = MeasureBitmap(r.bytes.data(), head, r.largestSide);
        EXPECT_EQ(extent.needed, r.needed);
        EXPECT_EQ(extent.reach, r.reach);
    }
}

class PictureWriting : public ::testing::Test {
protected:
    void SetUp() override {
        fake_platform::Reset();
        gl_recorder::Reset();
        static int serial = 0;
        dir_ = fs::temp_directory_path() /
               ("picture_writing_test_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
                std::to_string(++serial));
        fs::create_directories(dir_);
        path_ = (dir_ / "try.bmp").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        fake_platform::Reset();
    }

    // The file as a writer leaves it: changed just now, or held still for an hour.
    // (The Windows runtime sets file times in whole seconds only: a fresh file keeps
    // the time of its write.)
    void Put(const std::vector<uint8_t>& bytes, bool justWritten) {
        ASSERT_TRUE(bmp_writer::WriteFile(path_, bytes));
        if (!justWritten) DateBack(path_);
    }

    bool Load() {
        LoadedImage* image = LoadBitmapImage(path_.c_str(), INT32_MAX, nullptr);
        FreeLoadedImage(image);
        return image != nullptr;
    }

    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const fake_platform::Box& box : fake_platform::Boxes()) texts.push_back(box.text);
        return texts;
    }

    fs::path dir_;
    std::string path_;
};

// A file just written and short of what its headers say is one still being written:
// silent. The same file holding still is damaged: one box, with its text.
TEST_F(PictureWriting, AShortFileIsSilentWhileFreshAndReportedOnceItHoldsStill) {
    const std::vector<uint8_t> good = Picture(8, 8);
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string text;  // the box once it holds still
    };
    const Row rows[] = {
        {"emptied", {}, "Failed to open DIB file " + path_ + ".\n"},
        {"one byte", Prefix(good, 1), kUnknown},
        {"the file header", Prefix(good, 14), kUnknown},
        {"half the header", Prefix(good, 34), kConversion},
        {"half the pixels", Prefix(good, good.size() / 2), kConversion},
        {"all but one byte", Prefix(good, good.size() - 1), kConversion},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fake_platform::Reset();
        Put(good, false);
        ASSERT_TRUE(Load());  // loaded: its next failure is shown again
        Put(r.bytes, true);
        EXPECT_FALSE(Load());
        EXPECT_FALSE(Load());
        EXPECT_TRUE(BoxTexts().empty());
        DateBack(path_);
        EXPECT_FALSE(Load());
        EXPECT_FALSE(Load());
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{r.text});
    }
}

// Damage that no more bytes can mend is shown at once, however fresh the file.
TEST_F(PictureWriting, AWholeDamagedFileIsReportedAtOnce) {
    std::vector<uint8_t> longHeader = Picture(8, 8);
    bmp_writer::Put32(longHeader, bmp_writer::kHeaderSizeField, 108);
    std::vector<uint8_t> notBm = Picture(8, 8);
    notBm[1] = 'X';
    for (const auto& bytes : {longHeader, notBm}) {
        fake_platform::Reset();
        Put(Picture(8, 8), false);
        ASSERT_TRUE(Load());
        Put(bytes, true);
        EXPECT_FALSE(Load());
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kUnknown});
    }
}

// A writer that saves in place, truncating and then writing: the loads in between find
// the file short and fresh, never show a box, and the last save loads.
TEST_F(PictureWriting, SavesInPlaceBringNoBox) {
    const std::vector<uint8_t> good = Picture(16, 16);
    for (int save = 0; save < 20; ++save) {
        Put({}, true);
        EXPECT_FALSE(Load());
        Put(Prefix(good, size_t(save + 1) * good.size() / 21), true);
        EXPECT_FALSE(Load());
        Put(good, true);
        EXPECT_TRUE(Load());
    }
    EXPECT_TRUE(BoxTexts().empty());
}

// A named pipe would hold an open for reading until a writer comes: it is a file that
// cannot be opened, silent, and the slot keeps its image.
TEST_F(PictureWriting, ANamedPipeIsAFileThatCannotBeOpened) {
#ifdef _WIN32
    GTEST_SKIP() << "no named pipes in a Windows folder";
#else
    Put(Picture(4, 4), false);
    ASSERT_TRUE(LoadSlotTexture(path_.c_str(), FloorSlot));
    const uint32_t name = textureSlots[FloorSlot];
    fs::remove(path_);
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    gl_recorder::Reset();
    EXPECT_FALSE(LoadSlotTexture(path_.c_str(), FloorSlot));
    EXPECT_FALSE(Load());
    EXPECT_TRUE(gl_recorder::Calls().empty());
    EXPECT_EQ(textureSlots[FloorSlot], name);
    EXPECT_TRUE(BoxTexts().empty());
    textureSlots[FloorSlot] = 0;
#endif
}

}  // namespace

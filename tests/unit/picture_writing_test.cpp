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
#include "support/gl/gl_recorder.h"
#include "support/process_state.h"
#include "support/settle_clock.h"
#include "support/work_dir.h"
#include "tools/bmp_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kSecond = 1000000000;
const char kUnknown[] = "Unknown DIB file format.";
const char kConversion[] = "Image file conversion error.";

// What the loader sees at the two looks of one failed load.
struct Look {
    PictureStamp atOpen, atEnd;
    bool cutShort, shortOfHeaders;
    int64_t now;  // the viewer's clock
    bool beingWritten;
};

// The rule over runs of looks at one file, each run from a file not seen before: a
// short file counts as damaged only once the viewer's own clock has seen it unchanged
// (size, time and which file) for the settle time, whatever its time says.
TEST(BeingWritten, TheRule) {
    const int64_t settle = kWritingSettleNs;
    const int64_t t = 5000 * kSecond;  // the viewer's clock at the first look
    const PictureStamp still{4000, 1700000000 * kSecond, 7, 42};
    PictureStamp touched = still;
    touched.modified += kSecond;
    PictureStamp grown = still;
    grown.size = 8000;
    PictureStamp anotherFile = still;  // renamed into place: same size and time
    anotherFile.index = 43;
    PictureStamp anotherVolume = still;
    anotherVolume.volume = 8;
    PictureStamp datedBack = still;  // a file time far behind (or ahead of) the viewer's
    datedBack.modified = 0;
    struct Run {
        const char* name;
        std::vector<Look> looks;
    };
    // clang-format off
    const Run runs[] = {
        {"whole and held still: damaged at once", {{still, still, false, false, t, false}}},
        {"grew during the read", {{still, grown, false, false, t, true}}},
        {"shrank during the read", {{grown, still, false, true, t, true}}},
        {"its time changed during the read", {{still, touched, false, false, t, true}}},
        {"cut short, then copied back with its old time", {{still, still, true, false, t, true}}},
        {"short: being written until seen unchanged for the settle time",
         {{still, still, false, true, t, true},
          {still, still, false, true, t + settle / 2, true},
          {still, still, false, true, t + settle - 1, true},
          {still, still, false, true, t + settle, false},
          {still, still, false, true, t + 10 * settle, false}}},
        {"short, its time far in the past: the viewer's clock alone counts",
         {{datedBack, datedBack, false, true, t, true},
          {datedBack, datedBack, false, true, t + settle - 1, true},
          {datedBack, datedBack, false, true, t + settle, false}}},
        {"short, written again meanwhile: the settle time starts again",
         {{still, still, false, true, t, true},
          {touched, touched, false, true, t + settle - 1, true},
          {touched, touched, false, true, t + settle, true},
          {touched, touched, false, true, t + 2 * settle - 1, false}}},
        {"short, grown meanwhile", {{still, still, false, true, t, true},
                                    {grown, grown, false, true, t + settle, true}}},
        {"short, another file with the same size and time put in its place",
         {{still, still, false, true, t, true},
          {anotherFile, anotherFile, false, true, t + settle, true},
          {anotherFile, anotherFile, false, true, t + 2 * settle, false}}},
        {"short, the same number on another volume",
         {{still, still, false, true, t, true},
          {anotherVolume, anotherVolume, false, true, t + settle, true}}},
        {"short, changing during a read: that look does not count as unchanged",
         {{still, still, false, true, t, true},
          {still, touched, false, true, t + settle / 2, true},
          {touched, touched, false, true, t + settle, true}}},
    };
    // clang-format on
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        ShortFileSeen seen;
        for (size_t i = 0; i < run.looks.size(); ++i) {
            SCOPED_TRACE("look " + std::to_string(i + 1));
            const Look& l = run.looks[i];
            EXPECT_EQ(
                FileBeingWritten(l.atOpen, l.atEnd, l.cutShort, l.shortOfHeaders, l.now, &seen),
                l.beingWritten);
        }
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
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }

    void Put(const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(bmp_writer::WriteFile(path_, bytes));
    }

    // A frame's load.
    bool Load() {
        BeginPictureFrame();
        LoadedImage* image = LoadBitmapImage(path_.c_str(), INT32_MAX, nullptr);
        FreeLoadedImage(image);
        return image != nullptr;
    }

    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const fake_platform::Box& box : fake_platform::Boxes()) texts.push_back(box.text);
        return texts;
    }

    ScopedWorkDir dir_;
    const std::string path_ = "try.bmp";  // the same in every test
    ScopedSettleClock clock_;
};

// A file short of what its headers say is one still being written: silent, even when
// its time is an hour old (a writer stalled since it truncated, or a file server's clock
// behind ours). The same file seen unchanged for the settle time is damaged: one box,
// with its text.
TEST_F(PictureWriting, AShortFileIsSilentUntilItHasHeldStillForTheSettleTime) {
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
    for (const Row& r : rows)
        for (bool datedBack : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (datedBack ? ", dated an hour back" : ""));
            fake_platform::Reset();
            Put(good);
            ASSERT_TRUE(Load());  // loaded: its next failure is shown again
            Put(r.bytes);
            if (datedBack)
                fs::last_write_time(path_,
                                    fs::file_time_type::clock::now() - std::chrono::hours(1));
            EXPECT_FALSE(Load());
            EXPECT_FALSE(Load());
            EXPECT_TRUE(BoxTexts().empty());
            LetSettle();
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
        Put(Picture(8, 8));
        ASSERT_TRUE(Load());
        Put(bytes);
        EXPECT_FALSE(Load());
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kUnknown});
    }
}

// A writer that saves in place, truncating and then writing: the loads in between find
// the file short and fresh, never show a box, and the last save loads.
TEST_F(PictureWriting, SavesInPlaceBringNoBox) {
    const std::vector<uint8_t> good = Picture(16, 16);
    for (int save = 0; save < 20; ++save) {
        Put({});
        EXPECT_FALSE(Load());
        Put(Prefix(good, size_t(save + 1) * good.size() / 21));
        EXPECT_FALSE(Load());
        Put(good);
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
    ReadTextureLimit();  // as a new context does
    Put(Picture(4, 4));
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
#endif
}

}  // namespace

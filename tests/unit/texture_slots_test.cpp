#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "render/bitmap_loader.h"
#include "render/gl.h"
#include "render/hallway_frame.h"
#include "render/texture_slots.h"
#include "shell/viewer_state.h"
#include "support/fake_platform.h"
#include "support/gl/gl_recorder.h"
#include "support/process_state.h"
#include "support/settle_clock.h"
#include "support/work_dir.h"
#include "tools/bmp_writer.h"

namespace {

namespace fs = std::filesystem;

const char* const kPictures[] = {"try", "wall", "rightwall", "ceilinglampday", "ceilinglampnight"};

// A solid picture of one colour: the recorded upload hash tells the files apart.
std::vector<uint8_t> SolidBitmap(int width, int height, uint32_t rgb) {
    bmp_writer::Bitmap b;
    b.width = width;
    b.height = height;
    b.pixels.assign(size_t(width) * height, rgb);
    return bmp_writer::Build(b);
}

double UploadHash(int width, int height, uint32_t rgb) {
    std::vector<uint8_t> rows;
    for (int i = 0; i < width * height; ++i)
        rows.insert(rows.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    return gl_recorder::PixelHash(rows.data(), width, height, 1);
}

class TextureSlots : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory("pic");
        ResetProcessState();
        ReadTextureLimit();  // as a new context does, before any load
        gl_recorder::Reset();
    }
    void TearDown() override { ResetProcessState(); }
    void Put(const char* picture, const std::vector<uint8_t>& bytes) {
        const std::string path = std::string("pic/") + picture + ".bmp";
        ASSERT_TRUE(bmp_writer::WriteFile(path, bytes));
    }
    void PutAllSolid() {
        for (size_t i = 0; i < 5; ++i) Put(kPictures[i], SolidBitmap(4, 4, colour(i)));
    }
    static uint32_t colour(size_t i) { return 0x203040u * uint32_t(i + 1); }

    ScopedWorkDir dir_;
    ScopedSettleClock clock_;
};

// What each glBegin batch was drawn with: the bound name and the image uploaded into it.
struct DrawnWith {
    double name;
    double imageHash;
    bool textured;
};

std::vector<DrawnWith> BatchTextures() {
    std::vector<DrawnWith> out;
    std::map<double, double> imageOf;
    double bound = 0;
    bool textured = false;
    for (const GlCall& c : gl_recorder::Calls()) {
        if (c.name == "glBindTexture") bound = c.args[1];
        if (c.name == "glTexImage2D") imageOf[bound] = c.args[8];
        if (c.name == "glEnable" && c.args[0] == GL_TEXTURE_2D) textured = true;
        if (c.name == "glDisable" && c.args[0] == GL_TEXTURE_2D) textured = false;
        if (c.name == "glBegin") out.push_back({bound, imageOf[bound], textured});
    }
    return out;
}

TEST_F(TextureSlots, EachGroupShowsTheBitmapLoadedJustBeforeIt) {
    PutAllSolid();
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        viewerState.lightsOn = night;
        gl_recorder::Reset();
        ASSERT_TRUE(RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth,
                                       viewerState.lightsOn));
        const std::vector<DrawnWith> batches = BatchTextures();
        ASSERT_EQ(batches.size(), 13u);
        const int pictureOfGroup[13] = {0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, -1, night ? 4 : 3};
        for (int i = 0; i < 13; ++i) {
            SCOPED_TRACE(i + 1);
            if (pictureOfGroup[i] < 0) {
                EXPECT_FALSE(batches[i].textured);
                continue;
            }
            EXPECT_TRUE(batches[i].textured);
            EXPECT_EQ(batches[i].imageHash, UploadHash(4, 4, colour(pictureOfGroup[i])));
        }
        // Six uploads a frame, each followed by its two filters.
        const auto& calls = gl_recorder::Calls();
        int uploads = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].name != "glTexImage2D") continue;
            ++uploads;
            EXPECT_EQ(calls[i].args, (std::vector<double>{GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_RGB,
                                                          GL_UNSIGNED_BYTE, calls[i].args[8]}));
            ASSERT_LT(i + 2, calls.size());
            EXPECT_EQ(calls[i + 1], (GlCall{"glTexParameteri",
                                            {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}}));
            EXPECT_EQ(calls[i + 2], (GlCall{"glTexParameteri",
                                            {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}}));
        }
        EXPECT_EQ(uploads, 6);
    }
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

TEST_F(TextureSlots, ASlotNeverOwnsMoreThanOneTextureObject) {
    PutAllSolid();
    std::set<double> live;
    for (int frame = 0; frame < 50; ++frame) {
        viewerState.lightsOn = frame % 2;
        gl_recorder::Reset();
        RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth, viewerState.lightsOn);
        for (const GlCall& c : gl_recorder::Calls()) {
            if (c.name == "glGenTextures") {
                EXPECT_TRUE(live.insert(c.args[1]).second);
            }
            if (c.name == "glDeleteTextures") {
                for (size_t i = 1; i < c.args.size(); ++i) EXPECT_EQ(live.erase(c.args[i]), 1u);
            }
        }
        ASSERT_LE(live.size(), 3u);
    }
    EXPECT_EQ(live, (std::set<double>{double(textureSlots[0]), double(textureSlots[1]),
                                      double(textureSlots[2])}));
}

TEST_F(TextureSlots, RowsThatAreNotWholeWordsUploadWithByteAlignment) {
    struct Case {
        int width;
        bool byteAligned;
    };
    for (Case c : {Case{2, true}, Case{3, true}, Case{4, false}, Case{64, false}}) {
        SCOPED_TRACE(c.width);
        Put("try", SolidBitmap(c.width, 2, 0x102030));
        gl_recorder::Reset();
        ASSERT_TRUE(LoadSlotTexture("pic\\try.bmp", FloorSlot));
        std::vector<std::string> names;
        for (const GlCall& call : gl_recorder::Calls())
            if (call.name == "glPixelStorei" || call.name == "glTexImage2D") {
                names.push_back(call.name);
                if (call.name == "glPixelStorei") {
                    EXPECT_EQ(call.args[0], GL_UNPACK_ALIGNMENT);
                }
            }
        const std::vector<std::string> expected =
            c.byteAligned
                ? std::vector<std::string>{"glPixelStorei", "glTexImage2D", "glPixelStorei"}
                : std::vector<std::string>{"glTexImage2D"};
        EXPECT_EQ(names, expected);
        const auto stores = gl_recorder::Only({"glPixelStorei"});
        if (c.byteAligned) {
            EXPECT_EQ(stores[0].args[1], 1);
            EXPECT_EQ(stores[1].args[1], 4) << "the default alignment is put back";
        }
        EXPECT_EQ(gl_recorder::Only({"glTexImage2D"})[0].args[8], UploadHash(c.width, 2, 0x102030));
    }
}

TEST_F(TextureSlots, AFailedLoadLeavesTheSlotAndTheContextAlone) {
    Put("wall", SolidBitmap(4, 4, 0xABCDEF));
    ASSERT_TRUE(LoadSlotTexture("pic\\wall.bmp", WallSlot));
    const uint32_t name = textureSlots[WallSlot];
    ASSERT_NE(name, 0u);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty vector with remove: the file is gone
        bool remove;
        size_t boxes;
    };
    const Case cases[] = {
        {"deleted while running", {}, true, 0},
        {"emptied", {}, false, 1},
        {"damaged next (its failure was shown already)", {'B', 'M', 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_platform::Reset();
        if (c.remove)
            std::remove("pic/wall.bmp");
        else
            Put("wall", c.bytes);
        gl_recorder::Reset();
        // Looked at again once a file short of its headers has held still.
        EXPECT_FALSE(LoadSlotTexture("pic\\wall.bmp", WallSlot));
        LetSettle();
        EXPECT_FALSE(LoadSlotTexture("pic\\wall.bmp", WallSlot));
        EXPECT_TRUE(gl_recorder::Calls().empty());
        EXPECT_EQ(textureSlots[WallSlot], name);
        EXPECT_EQ(fake_platform::Boxes().size(), c.boxes);
    }
    // A missing file from the start: the slot stays 0 and nothing is shown.
    gl_recorder::Reset();
    EXPECT_FALSE(LoadSlotTexture("pic\\ceilinglampday.bmp", LampSlot));
    EXPECT_EQ(textureSlots[LampSlot], 0u);
    EXPECT_TRUE(gl_recorder::Calls().empty());
}

// A picture wider or taller than the context takes is never handed to OpenGL (Mesa aborts
// on some such sizes): the slot gets a new object without an image, as when OpenGL
// refuses one, silently, and the load counts as done.
TEST_F(TextureSlots, APicturePastTheContextsLimitIsNeverHandedToOpenGl) {
    bmp_writer::Bitmap rleFarAbove;  // 33,554,432 x 1, its stream ending at once
    rleFarAbove.width = 33554432;
    rleFarAbove.height = 1;
    rleFarAbove.bitCount = 8;
    rleFarAbove.compression = bmp_writer::kBiRle8;
    rleFarAbove.palette.resize(256);
    rleFarAbove.useRawBits = true;
    rleFarAbove.rawBits = {0, 1};
    struct Row {
        const char* name;
        int limit;
        std::vector<uint8_t> bytes;
        bool uploaded;
    };
    const Row rows[] = {
        {"at the limit", 16, SolidBitmap(16, 16, 0x102030), true},
        {"a pixel wider", 16, SolidBitmap(17, 4, 0x102030), false},
        {"a pixel taller", 16, SolidBitmap(4, 17, 0x102030), false},
        {"far wider, RLE", 16, bmp_writer::Build(rleFarAbove), false},
        {"a pixel wider, in a context that takes it", 32, SolidBitmap(17, 4, 0x102030), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Put("try", SolidBitmap(4, 4, 0xABCDEF));
        ASSERT_TRUE(LoadSlotTexture("pic\\try.bmp", FloorSlot));
        gl_recorder::SetMaxTextureSize(r.limit);
        ReadTextureLimit();
        Put("try", r.bytes);
        const double old = textureSlots[FloorSlot];
        gl_recorder::Reset();
        EXPECT_TRUE(LoadSlotTexture("pic\\try.bmp", FloorSlot));
        const double name = textureSlots[FloorSlot];
        if (r.uploaded) {
            EXPECT_EQ(gl_recorder::Only({"glTexImage2D"}).size(), 1u);
            continue;
        }
        const std::vector<GlCall> expected = {
            {"glDeleteTextures", {1, old}},
            {"glGenTextures", {1, name}},
            {"glBindTexture", {GL_TEXTURE_2D, name}},
            {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}},
            {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
        };
        EXPECT_EQ(gl_recorder::Calls(), expected);
    }
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

#ifdef _WIN32
// Fills the runtime's table of streams but for `spare` of them, as a program that has
// run out of them has; empties it again when it goes.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(int spare) {
        while (held_.size() < 100000)
            if (FILE* stream = std::fopen("NUL", "r"))
                held_.push_back(stream);
            else
                break;
        for (int i = 0; i < spare && !held_.empty(); ++i) {
            std::fclose(held_.back());
            held_.pop_back();
        }
    }
    ~ScopedDescriptorLimit() {
        for (FILE* stream : held_) std::fclose(stream);
    }

private:
    std::vector<FILE*> held_;
};
#else
// Lowers the soft limit of descriptors so that at most `spare` more files open (every
// descriptor below the lowest free one is taken); puts it back when it goes.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(int spare) {
        getrlimit(RLIMIT_NOFILE, &old_);
        const int lowestFree = open("/dev/null", O_RDONLY);
        close(lowestFree);
        rlimit lowered = old_;
        lowered.rlim_cur = rlim_t(lowestFree + spare);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScopedDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &old_); }

private:
    rlimit old_;
};
#endif

// With no descriptor left (`ulimit -n` set low; on Windows the runtime's streams used up) a picture
// that is there cannot be opened: unlike a missing one, that is told, once per picture, with the
// loader's text for a resource it could not get; the slot keeps what it had.
TEST_F(TextureSlots, APictureWithoutADescriptorToOpenItIsToldOnce) {
    struct Case {
        const char* name;
        int spare;  // descriptors left: none for the open test, or one for it alone
    };
#ifdef _WIN32
    // The loader's own open is the system's, which the runtime's table does not bound.
    const Case cases[] = {{"the open test", 0}};
#else
    const Case cases[] = {{"the open test", 0}, {"the loader's own open", 1}};
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProcessState();
        PutAllSolid();
        // Two pictures, each loaded as a frame would, twice. Loaded once first: a mark
        // of an earlier failure of these paths goes with a success in a new frame.
        const char* const paths[] = {"pic\\try.bmp", "pic\\wall.bmp"};
        const int slots[] = {FloorSlot, WallSlot};
        BeginPictureFrame();
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(LoadSlotTexture(paths[i], slots[i]));
        const uint32_t name = textureSlots[FloorSlot];
        gl_recorder::Reset();
        {
            ScopedDescriptorLimit limit(c.spare);
            for (int frame = 0; frame < 2; ++frame) {
                BeginPictureFrame();
                for (int i = 0; i < 2; ++i) EXPECT_FALSE(LoadSlotTexture(paths[i], slots[i]));
            }
        }
        EXPECT_TRUE(gl_recorder::Calls().empty());
        EXPECT_EQ(textureSlots[FloorSlot], name);
        ASSERT_EQ(fake_platform::Boxes().size(), 2u);
        for (const fake_platform::Box& box : fake_platform::Boxes()) {
            EXPECT_EQ(box.text, "Out of memory.");
            EXPECT_EQ(box.caption, "Error");
        }
        // Descriptors back: loaded at once, and no box for it.
        BeginPictureFrame();
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(LoadSlotTexture(paths[i], slots[i]));
        EXPECT_EQ(fake_platform::Boxes().size(), 2u);
    }
    // A missing picture stays silent with descriptors to spare.
    fake_platform::Reset();
    std::remove("pic/rightwall.bmp");
    EXPECT_FALSE(LoadSlotTexture("pic\\rightwall.bmp", WallSlot));
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

}  // namespace

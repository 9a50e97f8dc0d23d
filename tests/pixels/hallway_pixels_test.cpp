/*
 * Renders the hallway offscreen at 640x480 and compares single pixels at fixed landmarks with the
 * colours of small bitmaps written for the test. The fixture needs a working GL context before it
 * sets the projection and the render state, and it does so anew for each test. Pictures are
 * written before the first draw; Draw then renders a frame from the global viewerState and reads
 * one pixel, and later context_.At calls read other pixels of that same frame.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "render/gl.h"
#include "render/hallway_frame.h"
#include "render/render_state.h"
#include "render/texture_slots.h"
#include "shell/viewer_state.h"
#include "support/fake_platform.h"
#include "support/offscreen.h"
#include "support/process_state.h"
#include "support/work_dir.h"
#include "tools/bmp_writer.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

class HallwayPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test draws without a
        // context.
        ASSERT_TRUE(context_.ok());
        ResetProcessRecords();
        ResizeProjection(kWidth, kHeight);
        ASSERT_TRUE(InitRenderState());
    }

    // Renders a whole new frame on each call, so changes to viewerState show up only after another
    // Draw. The check is EXPECT because ASSERT can't be used in a function that returns a value.
    Rgb Draw(int x, int y) {
        EXPECT_TRUE(RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth,
                                       viewerState.lightsOn));
        return context_.At(x, y);
    }

    OffscreenContext context_{kWidth, kHeight};
    ScopedWorkDir dir_;
};

bool IsWhite(Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; }
// Exact match without tolerance: 0xC04020 must read back as 192, 64, 32.
bool Same(Rgb a, uint32_t rgb) {
    return a.r == int(rgb >> 16) && a.g == int((rgb >> 8) & 0xFF) && a.b == int(rgb & 0xFF);
}

// Writes pic/NAME.bmp, 8x8, with a top half and a bottom half of two colours.
void PutPicture(const char* name, uint32_t top, uint32_t bottom) {
    bmp_writer::Bitmap b;
    b.width = b.height = 8;
    // Indices 0 to 31 are the first four rows of eight pixels.
    for (int i = 0; i < 64; ++i) b.pixels.push_back(i < 32 ? top : bottom);
    std::filesystem::create_directories("pic");
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(bmp_writer::WriteFile(std::string("pic/") + name + ".bmp", bmp_writer::Build(b)));
}

// The colours all differ, so a picture on the wrong surface is noticed; the wall has two so that a
// vertical flip is too.
constexpr uint32_t kFloor = 0xC04020, kWall = 0x30A050, kWallTop = 0x2050C0, kRightWall = 0x806040,
                   kLampDay = 0x909090, kLampNight = 0xF0E060;

// Landmarks at the start position: the back wall straight ahead, the opening panel
// through the right wall's gap, the floor below and the lamp panels above.
constexpr int kBackWallX = 320, kBackWallY = 240;
constexpr int kOpeningX = 560, kOpeningY = 230;
constexpr int kFloorX = 320, kFloorY = 440;
constexpr int kCeilingX = 320, kCeilingY = 40;

TEST_F(HallwayPixels, MissingBitmapsLeaveEverySurfaceUntexturedWhite) {
    for (auto [x, y] : {std::pair{kBackWallX, kBackWallY},
                        {kOpeningX, kOpeningY},
                        {kFloorX, kFloorY},
                        {kCeilingX, kCeilingY}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_TRUE(IsWhite(Draw(x, y)));
    }
    EXPECT_TRUE(fake_platform::Boxes().empty()) << "a missing file is silent";
}

TEST_F(HallwayPixels, AtNightTheOpeningPanelGetsOnlyTheGlobalAmbientTerm) {
    viewerState.lightsOn = true;
    // 0.04 of 255 is 10.2, hence 10 with one step of slack for rounding.
    const Rgb panel = Draw(kOpeningX, kOpeningY);
    // Default global ambient 0.2 times the default material's ambient 0.2: 0.04 of white.
    for (int channel : {panel.r, panel.g, panel.b}) EXPECT_NEAR(channel, 10, 1);
    const Rgb backWall = context_.At(kBackWallX, kBackWallY);
    EXPECT_GT(backWall.g, 200) << "the back wall faces the lights";
}

TEST_F(HallwayPixels, EachSurfaceShowsItsBitmapUnlitByDayWithTheBottomRowDown) {
    PutPicture("try", kFloor, kFloor);
    PutPicture("wall", kWallTop, kWall);
    PutPicture("rightwall", kRightWall, kRightWall);
    PutPicture("ceilinglampday", kLampDay, kLampDay);
    PutPicture("ceilinglampnight", kLampNight, kLampNight);

    EXPECT_TRUE(Same(Draw(kFloorX, kFloorY), kFloor));
    // At counts y downwards, so 290 lies in the lower half of the wall and 190 in the upper.
    EXPECT_TRUE(Same(context_.At(kBackWallX, kBackWallY + 50), kWall)) << "bottom rows at y -1.2";
    EXPECT_TRUE(Same(context_.At(kBackWallX, kBackWallY - 50), kWallTop));
    EXPECT_TRUE(Same(context_.At(kCeilingX, kCeilingY), kLampDay));
    EXPECT_TRUE(IsWhite(context_.At(kOpeningX, kOpeningY))) << "the opening panel is untextured";
    EXPECT_TRUE(Same(context_.At(600, 440), kRightWall)) << "lower right wall";

    // The night lamps show in the very next frame, lit: warm and brighter than the day grey.
    viewerState.lightsOn = true;
    const Rgb night = Draw(kCeilingX, kCeilingY);
    // Unlit, 0xF0E060 has red 144 and green 128 above blue; the smaller margins leave room for
    // lighting to scale the colour.
    EXPECT_GT(night.r, night.b + 40);
    EXPECT_GT(night.g, night.b + 30);
    viewerState.lightsOn = false;
    // Back by day the grey must be exact again, so no lighting may linger from the night frame.
    EXPECT_TRUE(Same(Draw(kCeilingX, kCeilingY), kLampDay));
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

TEST_F(HallwayPixels, AMissingPictureLeavesOnlyItsSurfacesUntextured) {
    PutPicture("try", kFloor, kFloor);
    PutPicture("ceilinglampday", kLampDay, kLampDay);
    EXPECT_TRUE(Same(Draw(kFloorX, kFloorY), kFloor));
    EXPECT_TRUE(IsWhite(context_.At(kBackWallX, kBackWallY)));
    EXPECT_TRUE(Same(context_.At(kCeilingX, kCeilingY), kLampDay));
}

}  // namespace

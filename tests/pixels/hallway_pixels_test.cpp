#include <gtest/gtest.h>

#include "offscreen.h"
#include "render/gl.h"
#include "render/hallway_frame.h"
#include "render/render_state.h"
#include "render/texture_slots.h"
#include "shell/viewer_state.h"
#include "support/fake_platform.h"
#include "support/work_dir.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

class HallwayPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        viewerState = ViewerState{};
        for (auto& name : textureSlots) name = 0;  // a fresh context has none of the old names
        fake_platform::Reset();
        ResizeProjection(kWidth, kHeight);
        ASSERT_TRUE(InitRenderState());
    }

    Rgb Draw(int x, int y) {
        EXPECT_TRUE(RenderHallwayFrame());
        return context_.At(x, y);
    }

    OffscreenContext context_{kWidth, kHeight};
    ScopedWorkDir dir_;
};

bool IsWhite(Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; }

// Landmarks at the start position: the back wall straight ahead, the opening panel
// through the right wall's gap, the floor below and the lamp panels above.
constexpr int kBackWallX = 320, kBackWallY = 240;
constexpr int kOpeningX = 560, kOpeningY = 230;
constexpr int kFloorX = 320, kFloorY = 440;
constexpr int kCeilingX = 320, kCeilingY = 40;

TEST_F(HallwayPixels, MissingBitmapsLeaveEverySurfaceUntexturedWhite) {
    for (auto [x, y] : {std::pair{kBackWallX, kBackWallY}, {kOpeningX, kOpeningY},
                        {kFloorX, kFloorY}, {kCeilingX, kCeilingY}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_TRUE(IsWhite(Draw(x, y)));
    }
    EXPECT_TRUE(fake_platform::Boxes().empty()) << "a missing file is silent";
}

TEST_F(HallwayPixels, AtNightTheOpeningPanelGetsOnlyTheGlobalAmbientTerm) {
    viewerState.lightsOn = true;
    const Rgb panel = Draw(kOpeningX, kOpeningY);
    // Default global ambient 0.2 times the default material's ambient 0.2: 0.04 of white.
    for (int channel : {panel.r, panel.g, panel.b}) EXPECT_NEAR(channel, 10, 1);
    const Rgb backWall = context_.At(kBackWallX, kBackWallY);
    EXPECT_GT(backWall.g, 200) << "the back wall faces the lights";
}

}  // namespace

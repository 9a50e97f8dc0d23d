/*
 * Checks how ApplyHeldKeys turns the global key table into changes of the global viewerState and
 * calls to OpenGL. Each test marks entries of keyDown as held, calls ApplyHeldKeys once per
 * simulated step, then reads back depth, yaw, lights, the return value or the recorded GL calls.
 * Since both globals outlive a test, the fixture resets them before each one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/gl.h"
#include "shell/viewer_state.h"
#include "support/gl/gl_recorder.h"
#include "window/platform.h"

namespace {

class KeyRules : public ::testing::Test {
protected:
    void SetUp() override {
        viewerState = ViewerState{};
        std::memset(keyDown, 0, sizeof keyDown);
        gl_recorder::Reset();
    }
    // The table is process-wide, so a key left held here would still move the camera in a later
    // test that doesn't use this fixture.
    void TearDown() override { std::memset(keyDown, 0, sizeof keyDown); }
};

// Holds one key for the given number of steps and releases it again, so calls can follow one
// another. Other held keys would act too; the depth is overwritten at the start, so results don't
// add up across calls.
float StepsFrom(float start, int key, int steps) {
    viewerState.cameraDepth = start;
    keyDown[key] = true;
    for (int i = 0; i < steps; ++i) ApplyHeldKeys();
    keyDown[key] = false;
    return viewerState.cameraDepth;
}

TEST_F(KeyRules, InitialStateAndKeyTableSize) {
    const ViewerState s;
    EXPECT_EQ(s.cameraDepth, 0.0f);
    EXPECT_EQ(s.cameraYaw, 0.0f);
    EXPECT_FALSE(s.lightsOn);
    EXPECT_TRUE(s.windowActive);
    EXPECT_TRUE(s.fullscreenMode);
    EXPECT_EQ(sizeof keyDown / sizeof keyDown[0], 256u);
}

// The walk is the k-fold rounded float sum, not k times 0.2.
TEST_F(KeyRules, SteppedFloatFigures) {
    EXPECT_EQ(StepsFrom(0.0f, VK_UP, 5), 1.0f);
    EXPECT_EQ(StepsFrom(0.0f, VK_UP, 50), 9.999995f);
    EXPECT_NE(StepsFrom(0.0f, VK_UP, 50), 10.0f);
    EXPECT_EQ(StepsFrom(0.0f, VK_DOWN, 1), -0.2f);

    // Up and Down together cancel only up to rounding.
    viewerState.cameraDepth = 0.4f;
    EXPECT_EQ(viewerState.cameraDepth, 0.400000006f);
    keyDown[VK_UP] = keyDown[VK_DOWN] = true;
    ApplyHeldKeys();
    // This figure also pins the order: Up first rounds 0.4 + 0.2 and then subtracts, ending one
    // float above the start. Down first would give exactly 0.2 and return to 0.400000006.
    EXPECT_EQ(viewerState.cameraDepth, 0.400000036f);

    // Yaw stays an exact even number and is never wrapped.
    std::memset(keyDown, 0, sizeof keyDown);
    keyDown[VK_RIGHT] = true;
    for (int i = 0; i < 180; ++i) ApplyHeldKeys();
    // 180 steps of 2 each.
    EXPECT_EQ(viewerState.cameraYaw, 360.0f);
    keyDown[VK_LEFT] = true;  // with Right: cancels exactly
    ApplyHeldKeys();
    EXPECT_EQ(viewerState.cameraYaw, 360.0f);
    keyDown[VK_RIGHT] = false;
    ApplyHeldKeys();
    EXPECT_EQ(viewerState.cameraYaw, 358.0f);
}

TEST_F(KeyRules, LightSwitchesActOnlyOnAChange) {
    struct Case {
        const char* name;
        bool lightsBefore;
        bool d, n;
        bool lightsAfter;
        std::vector<std::string> calls;  // "+" enable, "-" disable GL_LIGHTING
    };
    // D is handled before N, so with both held N wins: from on, the lights go off and on again
    // within one call, while from off D has nothing to change and only the enable is seen.
    const Case cases[] = {
        {"D while on", true, true, false, false, {"-"}},
        {"D while off", false, true, false, false, {}},
        {"N while off", false, false, true, true, {"+"}},
        {"N while on", true, false, true, true, {}},
        {"D and N while on", true, true, true, true, {"-", "+"}},
        {"D and N while off", false, true, true, true, {"+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gl_recorder::Reset();
        viewerState.lightsOn = c.lightsBefore;
        keyDown['D'] = c.d;
        keyDown['N'] = c.n;
        EXPECT_FALSE(ApplyHeldKeys());
        EXPECT_EQ(viewerState.lightsOn, c.lightsAfter);
        std::vector<std::string> seen;
        for (const GlCall& call : gl_recorder::Calls()) {
            ASSERT_EQ(call.args, std::vector<double>{GL_LIGHTING});
            seen.push_back(call.name == "glEnable" ? "+" : "-");
        }
        EXPECT_EQ(seen, c.calls);
    }
}

TEST_F(KeyRules, F1ClearsItsOwnEntryAndOthersStayHeld) {
    keyDown[VK_F1] = true;
    keyDown[VK_UP] = true;
    keyDown['Q'] = true;  // recorded, never read
    EXPECT_TRUE(ApplyHeldKeys());
    EXPECT_FALSE(keyDown[VK_F1]);
    EXPECT_TRUE(keyDown[VK_UP]);
    EXPECT_TRUE(keyDown['Q']);
    EXPECT_FALSE(ApplyHeldKeys());  // once per key-down
    // Up stayed held through both calls, so the depth took two steps of 0.2; the F1 result didn't
    // cut the first one short.
    EXPECT_EQ(viewerState.cameraDepth, 0.4f);
    EXPECT_TRUE(gl_recorder::Calls().empty());
}

}  // namespace

/*
 * Checks the GL calls made for the projection, for a fresh context's defaults and for the lighting
 * rig. Each case clears the shared recorder, makes one call and compares the whole stream, so an
 * extra, missing or reordered call fails as well as a wrong argument.
 */
#include <gtest/gtest.h>

#include "render/gl.h"
#include "render/lighting_rig.h"
#include "render/render_state.h"
#include "support/gl/gl_recorder.h"

namespace {

using Calls = std::vector<GlCall>;

TEST(RenderState, ProjectionForEachClientSize) {
    struct Case {
        int width, height;
        int viewportHeight;
        double aspect;
    };
    // The aspect is the width over the corrected height: 800 x 0 gives 800 / 1 = 800, and 0 x 0
    // gives 0 / 1 = 0, with no division by zero.
    const Case cases[] = {
        {640, 480, 480, 640.0 / 480.0},  // 1.3333333333333333, not rounded to float
        {800, 0, 1, 800.0},              // a zero height becomes 1
        {0, 0, 1, 0.0},                  // minimised: the width is not guarded
        {1, 65535, 65535, 1.0 / 65535.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        gl_recorder::Reset();
        ResizeProjection(c.width, c.height);
        // The near plane is 0.1 as a float widened to double, hence its long tail, while the
        // aspect stays a double throughout. The modelview matrix is selected last, so that later
        // transforms do not change the projection.
        const Calls expected = {
            {"glViewport", {0, 0, double(c.width), double(c.viewportHeight)}},
            {"glMatrixMode", {GL_PROJECTION}},
            {"glLoadIdentity", {}},
            {"gluPerspective", {45.0, c.aspect, 0.10000000149011612, 100.0}},
            {"glMatrixMode", {GL_MODELVIEW}},
            {"glLoadIdentity", {}},
        };
        EXPECT_EQ(gl_recorder::Calls(), expected);
    }
}

TEST(RenderState, DefaultsOfAFreshContext) {
    gl_recorder::Reset();
    EXPECT_TRUE(InitRenderState());
    // GL_LEQUAL lets a fragment at equal depth pass, so the later of two coincident surfaces
    // shows.
    const Calls expected = {
        {"glShadeModel", {GL_SMOOTH}},
        {"glClearDepth", {1.0}},
        {"glEnable", {GL_DEPTH_TEST}},
        {"glDepthFunc", {GL_LEQUAL}},
        {"glHint", {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}},
        {"glGetIntegerv", {GL_MAX_TEXTURE_SIZE}},
    };
    EXPECT_EQ(gl_recorder::Calls(), expected);
}

TEST(LightingRig, DayDisablesLightingAndTheFourLightsOnly) {
    gl_recorder::Reset();
    ApplyLightingRig(false);
    const Calls expected = {
        {"glDisable", {GL_LIGHTING}}, {"glDisable", {GL_LIGHT0}}, {"glDisable", {GL_LIGHT1}},
        {"glDisable", {GL_LIGHT2}},   {"glDisable", {GL_LIGHT3}},
    };
    EXPECT_EQ(gl_recorder::Calls(), expected);
}

TEST(LightingRig, NightGivesEachLightItsFourParametersThenSwitchesItOn) {
    // Rounded to float before it is widened; a plain double 0.001 would not equal the recorded
    // argument.
    const double e = 0.001f;  // the one epsilon, as a float
    const std::vector<double> specular = {1, 1, 1, e}, ambient = {0, 0, 0, e},
                              diffuse = {0.8f, 0.8f, 0.8f, e};
    const std::vector<double> positions[4] = {
        {e, e, -8, 1}, {1, 1, -3, 1}, {e, e, 2, 1}, {e, e, 8, 1}};
    const GLenum lights[4] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3};

    Calls expected;
    auto light = [&](GLenum l, GLenum pname, const std::vector<double>& v) {
        std::vector<double> args = {double(l), double(pname)};
        args.insert(args.end(), v.begin(), v.end());
        expected.push_back({"glLightfv", args});
    };
    for (int i = 0; i < 4; ++i) {
        light(lights[i], GL_SPECULAR, specular);
        light(lights[i], GL_AMBIENT, ambient);
        light(lights[i], GL_DIFFUSE, diffuse);
        light(lights[i], GL_POSITION, positions[i]);
        // Lighting as a whole goes on once, between the first light's parameters and its own
        // switch: 16 parameters, 4 light switches and this one make 21 calls.
        if (i == 0) expected.push_back({"glEnable", {GL_LIGHTING}});
        expected.push_back({"glEnable", {double(lights[i])}});
    }
    ASSERT_EQ(expected.size(), 21u);

    for (int frame = 0; frame < 2; ++frame) {  // the same again when already on
        gl_recorder::Reset();
        ApplyLightingRig(true);
        EXPECT_EQ(gl_recorder::Calls(), expected);
    }
}

}  // namespace

/*
 * Draws whole hallway frames into the recording GL and checks the calls they leave, not pixels. A
 * test sets the camera and light values in viewerState, calls RenderHallwayFrame, and then reads
 * the recorder, which keeps adding to one stream until it is reset. Groups() cuts that stream into
 * one Group per glBegin batch in draw order, so the tests name a part of the hallway by its index.
 * Coordinates are compared as exact floats, because adjoining quads must meet without rounding
 * gaps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iomanip>

#include "render/gl.h"
#include "render/hallway_frame.h"
#include "render/texture_slots.h"
#include "shell/viewer_state.h"
#include "support/gl/gl_recorder.h"
#include "support/process_state.h"
#include "support/work_dir.h"

namespace {

// A recorded position with the texture coordinate in force when it was sent. Keep x, y and z
// adjacent and in this order, as Group::Min and Group::Max index from x.
struct Vertex {
    float s, t, x, y, z;
};

bool operator==(const Vertex& a, const Vertex& b) {
    return a.s == b.s && a.t == b.t && a.x == b.x && a.y == b.y && a.z == b.z;
}

// gtest picks this up to print a mismatch. Nine significant digits tell any two floats apart; the
// stream's usual six would show both 1.1999999 and 1.2 as 1.2.
void PrintTo(const Vertex& v, std::ostream* os) {
    *os << std::setprecision(9) << "(" << v.s << ", " << v.t << ") at (" << v.x << ", " << v.y
        << ", " << v.z << ")";
}

// Bit for bit, in emission order.
void ExpectQuad(const Vertex* quad, const Vertex (&expected)[4]) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(quad[k], expected[k]) << "pair " << k;
}

struct Group {
    // Normals in the order sent, not tied to vertices, so their count shows how often the batch
    // sets one.
    std::vector<std::array<float, 3>> normals;
    std::vector<Vertex> vertices;
    size_t firstCall;  // index of its glBegin in the stream

    // Rounds down, so a stray vertex does not show here; the first test checks the remainder
    // separately.
    size_t Quads() const { return vertices.size() / 4; }
    float Min(int axis) const {
        // The axis is an offset from x: 0 for x, 1 for y, 2 for z. The batch must hold at least
        // one vertex, as the search starts from the first.
        float m = (&vertices[0].x)[axis];
        for (const Vertex& v : vertices) m = std::min(m, (&v.x)[axis]);
        return m;
    }
    float Max(int axis) const {
        float m = (&vertices[0].x)[axis];
        for (const Vertex& v : vertices) m = std::max(m, (&v.x)[axis]);
        return m;
    }
};

// Splits the recorded stream into its glBegin ... glEnd batches.
std::vector<Group> Groups() {
    std::vector<Group> groups;
    const auto& calls = gl_recorder::Calls();
    Group* open = nullptr;
    // A coordinate and its vertex arrive as two calls, so the latest coordinate is carried from
    // one pass of the loop to the next.
    float s = 0, t = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const GlCall& c = calls[i];
        if (c.name == "glBegin") {
            // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
            // that return void.
            EXPECT_EQ(c.args[0], GL_QUADS);
            groups.push_back({{}, {}, i});
            // Growing the vector may move its elements, so the pointer is taken again after each
            // push_back; nothing is added while a batch is being filled.
            open = &groups.back();
        } else if (c.name == "glEnd") {
            open = nullptr;
        } else if (open && c.name == "glNormal3f") {
            // The recorder keeps arguments as doubles. A float widened to double and narrowed
            // again comes back unchanged, so exact comparison still holds.
            open->normals.push_back({float(c.args[0]), float(c.args[1]), float(c.args[2])});
        } else if (open && c.name == "glTexCoord2f") {
            s = float(c.args[0]);
            t = float(c.args[1]);
        } else if (open && c.name == "glVertex3f") {
            // Index i - 1 exists here, because a batch is open only after an earlier glBegin.
            EXPECT_EQ(calls[i - 1].name, "glTexCoord2f") << "each vertex follows its coordinate";
            open->vertices.push_back({s, t, float(c.args[0]), float(c.args[1]), float(c.args[2])});
        }
    }
    return groups;
}

class HallwayFrame : public ::testing::Test {
protected:
    void SetUp() override { ResetProcessState(); }
    ScopedWorkDir dir_;  // no pic/ here: every load fails silently
};

// The values double as the offsets that Group::Min and Group::Max add to x.
enum Axis { X = 0, Y = 1, Z = 2 };

TEST_F(HallwayFrame, ThirteenGroupsWithTheirQuadsNormalsAndExtents) {
    ASSERT_TRUE(
        RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth, viewerState.lightsOn));
    const std::vector<Group> g = Groups();
    // Stops the test here on a wrong count, since the loop below indexes all thirteen groups.
    ASSERT_EQ(g.size(), 13u);

    struct Expect {
        size_t quads;
        std::array<float, 3> normal;
        size_t normals;  // one per row, once for the back wall, once per lamp panel
        float xMin, xMax, yMin, yMax, zMin, zMax;
    };
    // Ten rows, each 2 deep, cover z from -10 to 10. Across a row the count follows from the step:
    // the floor spans 2.2 in steps of 0.1, so 22 quads a row and 220 in all; a strip has two
    // columns, so 20. The lintel and the wall top are expected one row further back, from -12 to
    // 8.
    const Expect expected[13] = {
        {220, {0, 1, 0}, 10, -1, 1.2000002f, -1.2f, -1.2f, -10, 10},     // floor
        {1, {0, 0, 1}, 1, -1, 1.2f, -1.2f, 1.2f, -10, -10},              // back wall
        {240, {1, 0, 0}, 10, -1, -1, -1.2f, 1.2000002f, -10, 10},        // left wall
        {80, {-1, 0, 0}, 10, 1.1f, 1.1f, -1.2f, -0.39999992f, -10, 10},  // lower inner
        {80, {-1, 0, 0}, 10, 1.2f, 1.2f, -1.2f, -0.39999992f, -10, 10},  // lower outer
        {20, {0, 1, 0}, 10, 1.1f, 1.1999999f, -0.4f, -0.4f, -10, 10},    // sill
        {20, {0, 1, 0}, 10, 1.1f, 1.1999999f, -1.2f, -1.2f, -10, 10},    // foot
        {40, {-1, 0, 0}, 10, 1.1f, 1.1f, 0.8f, 1.2f, -10, 10},           // upper inner
        {40, {-1, 0, 0}, 10, 1.2f, 1.2f, 0.8f, 1.2f, -10, 10},           // upper outer
        {20, {0, 1, 0}, 10, 1.1f, 1.1999999f, 0.8f, 0.8f, -12, 8},       // lintel
        {20, {0, 1, 0}, 10, 1.1f, 1.1999999f, 1.2f, 1.2f, -12, 8},       // wall top
        {120, {1, 0, 0}, 10, 1.2f, 1.2f, -0.4f, 0.8f, -10, 10},          // opening panel
        {4, {0, -1, 0}, 4, -1, 1.2f, 1.2f, 1.2f, -10, 10},               // lamp panels
    };
    size_t total = 0;
    for (size_t i = 0; i < 13; ++i) {
        SCOPED_TRACE(testing::Message() << "group " << i + 1);
        const Expect& e = expected[i];
        EXPECT_EQ(g[i].Quads(), e.quads);
        EXPECT_EQ(g[i].vertices.size() % 4, 0u);
        EXPECT_EQ(g[i].normals.size(), e.normals);
        for (const auto& n : g[i].normals) EXPECT_EQ(n, e.normal);
        // Exact on purpose: the limits carry the rounding of repeated float additions. The floor
        // ends at 1.2000002 where the back wall, a single quad, ends at 1.2, so computing edges in
        // another way can fail here.
        EXPECT_EQ(g[i].Min(X), e.xMin);
        EXPECT_EQ(g[i].Max(X), e.xMax);
        EXPECT_EQ(g[i].Min(Y), e.yMin);
        EXPECT_EQ(g[i].Max(Y), e.yMax);
        EXPECT_EQ(g[i].Min(Z), e.zMin);
        EXPECT_EQ(g[i].Max(Z), e.zMax);
        total += g[i].Quads();
    }
    EXPECT_EQ(total, 905u);
}

TEST_F(HallwayFrame, SteppedCoordinatesAreStoredFloats) {
    RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth, viewerState.lightsOn);
    const std::vector<Group> g = Groups();

    // Floor quad 3 of the first row: strip pattern from x = -0.79999995 over d = 0.1.
    const float x3 = -0.79999995f;
    const float x4 = x3 + 0.1f;
    // Four vertices a quad put the third quad at index 8. Its left edge is two steps of 0.1 to the
    // right of -1.
    const Vertex* q = &g[0].vertices[2 * 4];
    const Vertex floorQuad[4] = {{1.5f, 0, x4, -1.2f, -8},
                                 {1.5f, 1.5f, x4, -1.2f, -10},
                                 {0, 1.5f, x3, -1.2f, -10},
                                 {0, 0, x3, -1.2f, -8}};
    ExpectQuad(q, floorQuad);

    // Lower inner face, first quad: wall pattern at x = 1.1 repeating the bitmap five times.
    q = &g[3].vertices[0];
    // The upper edge is written as a sum so that it takes the rounding of one float step up from
    // -1.2.
    const Vertex wallQuad[4] = {{5, 0, 1.1f, -1.2f, -8},
                                {5, 5, 1.1f, -1.2f + 0.1f, -8},
                                {0, 5, 1.1f, -1.2f + 0.1f, -10},
                                {0, 0, 1.1f, -1.2f, -10}};
    ExpectQuad(q, wallQuad);

    // Strips: two columns a row, at x = 1.1 and 1.15, the second ending at 1.1999999.
    for (size_t strip : {5u, 6u, 9u, 10u}) {
        SCOPED_TRACE(strip + 1);
        // In the strip pattern vertex 0 lies on the right edge and vertex 2 on the left. Entries 4
        // and 6 are the same corners of the second quad, and entry 10 is vertex 2 of the third.
        const Vertex* row = &g[strip].vertices[0];
        EXPECT_EQ(row[2].x, 1.1f);
        EXPECT_EQ(row[0].x, 1.15f);
        EXPECT_EQ(row[6].x, 1.15f);
        EXPECT_EQ(row[4].x, 1.1999999f);
        EXPECT_EQ(row[10].z, -8.0f) << "the next quad starts the next row";
    }

    // Twelve opening rows, 0.1 apart, from -0.4; neighbours share edges bit for bit.
    const Group& opening = g[11];
    // In the wall pattern vertex 1 is on the upper edge and vertex 0 on the lower, so each quad's
    // top is compared with the bottom of the next: eleven pairs for twelve quads.
    for (size_t i = 0; i + 1 < 12; ++i)
        EXPECT_EQ(opening.vertices[i * 4 + 1].y, opening.vertices[(i + 1) * 4].y);
}

TEST_F(HallwayFrame, CameraClearLightingAndTextureStepsInOrder) {
    viewerState.cameraYaw = -6.0f;
    viewerState.cameraDepth = 1.0f;
    RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth, viewerState.lightsOn);
    const auto& calls = gl_recorder::Calls();
    // Guards the copy of the first ten calls below.
    ASSERT_GE(calls.size(), 10u);
    const std::vector<GlCall> head(calls.begin(), calls.begin() + 10);
    // The rotation is issued before the translation, so the hallway is first moved along z and
    // then turned about the eye. Swapping the two would turn it about its own origin.
    const std::vector<GlCall> expected = {
        {"glLoadIdentity", {}},
        {"glRotatef", {-6, 0, 1, 0}},
        {"glTranslatef", {0, 0, 1}},
        {"glClearColor", {0, 0, 0, 0}},
        {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
        {"glDisable", {GL_LIGHTING}},
        {"glDisable", {GL_LIGHT0}},
        {"glDisable", {GL_LIGHT1}},
        {"glDisable", {GL_LIGHT2}},
        {"glDisable", {GL_LIGHT3}},
    };
    EXPECT_EQ(head, expected);

    // Between the batches: the texturing switch and binds. With no pic/ here every load
    // fails silently and the never-loaded slots bind name 0.
    std::vector<std::string> between;
    // Calls inside a batch are skipped. The glBegin is noted before the skip, and glEnd clears the
    // flag before it is tested.
    bool inBatch = false;
    for (const GlCall& c : calls) {
        if (c.name == "glBegin") {
            between.push_back("draw");
            inBatch = true;
        }
        if (c.name == "glEnd") inBatch = false;
        if (inBatch) continue;
        // The target is checked because lighting uses glDisable too, and those calls are not
        // texture steps.
        if (c.name == "glEnable" && c.args[0] == GL_TEXTURE_2D) between.push_back("tex on");
        if (c.name == "glDisable" && c.args[0] == GL_TEXTURE_2D) between.push_back("tex off");
        if (c.name == "glBindTexture") between.push_back("bind");
        if (c.name == "glTexImage2D") between.push_back("upload");
    }
    // Seven texture settings serve thirteen batches: 1 + 1 + 1 + 4 + 4 + 1 + 1. The opening panel
    // turns texturing off, so the lamp panels have to turn it on again.
    const std::vector<std::string> steps = {
        "tex on",  "bind", "draw",                          // floor
        "tex on",  "bind", "draw",                          // back wall
        "tex on",  "bind", "draw",                          // left wall
        "tex on",  "bind", "draw", "draw", "draw", "draw",  // lower right groups
        "tex on",  "bind", "draw", "draw", "draw", "draw",  // upper right groups
        "tex off", "draw",                                  // opening panel
        "tex on",  "bind", "draw",                          // lamp panels
    };
    EXPECT_EQ(between, steps);
    for (const GlCall& c : gl_recorder::Only({"glBindTexture"}))
        EXPECT_EQ(c.args, (std::vector<double>{GL_TEXTURE_2D, 0}));

    // Without this the counts below would include the day frame's five lighting glDisable calls.
    gl_recorder::Reset();
    viewerState.lightsOn = true;
    RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth, viewerState.lightsOn);
    // Four lights with four parameters each.
    EXPECT_EQ(gl_recorder::Only({"glLightfv"}).size(), 16u);
    EXPECT_TRUE(gl_recorder::Only({"glDisable"}).size() == 1) << "only the opening panel's";
}

TEST_F(HallwayFrame, ACameraOutsideTheHallwayIsDrawnUnclamped) {
    // The hallway ends at z = 10 and a full turn is 360, so both values are out of the usual
    // range; they must reach GL as given, with no batch left out.
    viewerState.cameraDepth = 12.5f;
    viewerState.cameraYaw = 725.0f;
    EXPECT_TRUE(
        RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth, viewerState.lightsOn));
    EXPECT_EQ(gl_recorder::Only({"glRotatef"})[0].args[0], 725.0);
    EXPECT_EQ(gl_recorder::Only({"glTranslatef"})[0].args[2], 12.5);
    EXPECT_EQ(Groups().size(), 13u);
}

}  // namespace

#include "render/hallway_frame.h"

#include "render/bitmap_loader.h"
#include "render/gl.h"
#include "render/lighting_rig.h"
#include "render/texture_slots.h"

// Every stepped coordinate is stored as a float before it is compared or reused, so
// neighbouring quads share their edges bit for bit and the loops run the counts the
// hallway is built from (22 floor columns, 2 strip columns, 12 opening rows, ...).
// Some bounds and the strip step are doubles; with float variables the counts hold.

namespace {

struct Normal {
    GLfloat x, y, z;
};

constexpr GLfloat kRowStart = -10.0f;
constexpr GLfloat kRowEnd = 10.0f;
constexpr GLfloat kRowStep = 2.0f;
constexpr GLfloat kBandStep = 0.1f;  // columns of the floor, rows of the walls
constexpr double kStripStep = 0.05;  // a double on purpose: it decides the strip columns

void Pair(GLfloat s, GLfloat t, GLfloat x, GLfloat y, GLfloat z) {
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

// A wall in the plane x = X, rows along z, quads stacked along y from start while below bound.
template <typename Step>
void DrawWallGroup(Normal n, GLfloat X, GLfloat start, double bound, Step d, GLfloat r) {
    glBegin(GL_QUADS);
    for (GLfloat z = kRowStart; z < kRowEnd; z = z + kRowStep) {
        glNormal3f(n.x, n.y, n.z);
        const GLfloat z2 = z + kRowStep;
        for (GLfloat u = start; u < bound; u = u + d) {
            const GLfloat u2 = u + d;
            Pair(r, 0.0f, X, u, z2);
            Pair(r, r, X, u2, z2);
            Pair(0.0f, r, X, u2, z);
            Pair(0.0f, 0.0f, X, u, z);
        }
    }
    glEnd();
}

// A horizontal strip in the plane y = Y, rows along z of depth D, quads along x.
template <typename Step>
void DrawStripGroup(GLfloat Y, GLfloat D, GLfloat start, double bound, Step d, GLfloat r,
                    bool inclusive) {
    glBegin(GL_QUADS);
    for (GLfloat z = kRowStart; z < kRowEnd; z = z + kRowStep) {
        glNormal3f(0.0f, 1.0f, 0.0f);
        const GLfloat zD = z + D;
        for (GLfloat u = start; inclusive ? u <= bound : u < bound; u = u + d) {
            const GLfloat u2 = u + d;
            Pair(r, 0.0f, u2, Y, zD);
            Pair(r, r, u2, Y, z);
            Pair(0.0f, r, u, Y, z);
            Pair(0.0f, 0.0f, u, Y, zD);
        }
    }
    glEnd();
}

void DrawRightWallStrips(GLfloat Y, GLfloat D) {
    DrawStripGroup(Y, D, 1.1f, 1.15, kStripStep, 1.0f, true);
}

void DrawBackWall() {
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    Pair(1.0f, 1.0f, 1.2f, 1.2f, -10.0f);
    Pair(1.0f, 0.0f, 1.2f, -1.2f, -10.0f);
    Pair(0.0f, 0.0f, -1.0f, -1.2f, -10.0f);
    Pair(0.0f, 1.0f, -1.0f, 1.2f, -10.0f);
    glEnd();
}

// Loads the slot afresh and binds it, whether or not the load succeeded.
void TextureStep(const char* path, int slot) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, frameTextureStep(path, slot));
}

const Normal kFacingRight = {1.0f, 0.0f, 0.0f};
const Normal kFacingLeft = {-1.0f, 0.0f, 0.0f};

// The four ceiling lamp panels, with whatever texture and texturing state is set.
void DrawCeilingLamps() {
    glBegin(GL_QUADS);
    for (GLfloat z = kRowStart; z < kRowEnd; z = z + 5.0f) {
        glNormal3f(0.0f, -1.0f, 0.0f);
        const GLfloat z5 = z + 5.0f;
        Pair(1.0f, 0.0f, 1.2f, 1.2f, z5);
        Pair(1.0f, 1.0f, 1.2f, 1.2f, z);
        Pair(0.0f, 1.0f, -1.0f, 1.2f, z);
        Pair(0.0f, 0.0f, -1.0f, 1.2f, z5);
    }
    glEnd();
}

}  // namespace

uint32_t ViewerTextureStep(const char* path, int slot) {
    LoadSlotTexture(path, slot);
    return textureSlots[slot];
}

TextureStepFunction frameTextureStep = ViewerTextureStep;

bool RenderHallwayFrame(float cameraYaw, float cameraDepth, bool lightsOn) {
    BeginPictureFrame();
    glLoadIdentity();
    glRotatef(cameraYaw, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, cameraDepth);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // After the camera: light positions are given through the modelview matrix.
    ApplyLightingRig(lightsOn);

    TextureStep("pic\\try.bmp", FloorSlot);
    DrawStripGroup(-1.2f, 2.0f, -1.0f, 1.2, kBandStep, 1.5f, false);

    TextureStep("pic\\wall.bmp", WallSlot);
    DrawBackWall();
    TextureStep("pic\\wall.bmp", WallSlot);
    DrawWallGroup(kFacingRight, -1.0f, -1.2f, 1.2, kBandStep, 1.0f);

    TextureStep("pic\\rightwall.bmp", WallSlot);
    DrawWallGroup(kFacingLeft, 1.1f, -1.2f, -0.4, kBandStep, 5.0f);  // inner face
    DrawWallGroup(kFacingLeft, 1.2f, -1.2f, -0.4, kBandStep, 1.0f);  // outer face
    DrawRightWallStrips(-0.4f, 2.0f);                                // sill
    DrawRightWallStrips(-1.2f, 2.0f);                                // foot

    TextureStep("pic\\rightwall.bmp", WallSlot);
    DrawWallGroup(kFacingLeft, 1.1f, 0.8f, 1.2, kBandStep, 1.0f);
    DrawWallGroup(kFacingLeft, 1.2f, 0.8f, 1.2, kBandStep, 1.0f);
    // The lintel and wall-top rows reach back from each row start: z -12 to 8.
    DrawRightWallStrips(0.8f, -2.0f);
    DrawRightWallStrips(1.2f, -2.0f);

    // The opening panel still sends texture coordinates; texturing is off.
    glDisable(GL_TEXTURE_2D);
    DrawWallGroup(kFacingRight, 1.2f, -0.4f, 0.8, kBandStep, 1.0f);

    TextureStep(lightsOn ? "pic\\ceilinglampnight.bmp" : "pic\\ceilinglampday.bmp", LampSlot);
    DrawCeilingLamps();
    return true;
}

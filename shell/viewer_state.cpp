#include "shell/viewer_state.h"

#include "render/gl.h"
#include "window/platform.h"

ViewerState viewerState;
bool keyDown[kKeyCount];

namespace {

// Letters' virtual-key codes are their capitals.
constexpr int kKeyD = 'D';
constexpr int kKeyN = 'N';

constexpr float kMoveStep = 0.2f;
constexpr float kTurnStep = 2.0f;

}  // namespace

bool ApplyHeldKeys() {
    ViewerState& s = viewerState;
    // The frame's lighting rig switches GL_LIGHTING again on every frame; switching it here
    // too is part of the call stream the viewer makes, so both stay.
    if (keyDown[kKeyD] && s.lightsOn) {
        s.lightsOn = false;
        glDisable(GL_LIGHTING);
    }
    if (keyDown[kKeyN] && !s.lightsOn) {
        s.lightsOn = true;
        glEnable(GL_LIGHTING);
    }
    // Each step is stored as a float before the next rule: the walk's figures depend on it.
    if (keyDown[VK_UP]) s.cameraDepth += kMoveStep;
    if (keyDown[VK_DOWN]) s.cameraDepth -= kMoveStep;
    if (keyDown[VK_RIGHT]) s.cameraYaw += kTurnStep;
    if (keyDown[VK_LEFT]) s.cameraYaw -= kTurnStep;
    if (keyDown[VK_F1]) {
        keyDown[VK_F1] = false;
        return true;
    }
    return false;
}

// The viewer's process-wide state, the table of held keys, and the key rules.
#pragma once

struct ViewerState {
    float cameraDepth = 0.0f;  // world units; the eye stands at (0, 0, -cameraDepth)
    float cameraYaw = 0.0f;    // degrees about +y; never reduced modulo 360
    bool lightsOn = false;
    bool windowActive = true;
    bool fullscreenMode = true;
};

extern ViewerState viewerState;

// One entry per Windows virtual-key code; true while the key is held.
constexpr int kKeyCount = 256;
extern bool keyDown[kKeyCount];

// Applies every held key to viewerState; true when F1 asks for the display-mode toggle.
bool ApplyHeldKeys();

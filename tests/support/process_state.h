// Puts every process-wide record back to its state at process start, and the stand-ins
// back to empty, so each test starts as a fresh run of the program would.
#pragma once

#include <cstring>

#include "render/bitmap_loader.h"
#include "render/hallway_frame.h"
#include "render/render_state.h"
#include "render/texture_slots.h"
#include "shell/render_window.h"
#include "shell/viewer_state.h"
#include "support/fake_platform.h"
#include "support/gl/gl_recorder.h"

// The program's own records and the fake platform; enough where real GL draws.
inline void ResetProcessRecords() {
    viewerState = ViewerState{};
    std::memset(keyDown, 0, sizeof keyDown);
    renderWindow = RenderWindow{};
    pixelFormatRequest = PIXELFORMATDESCRIPTOR{};
    renderDefaultsInitializer = InitRenderState;
    // A fresh context has none of the names the slots hold.
    std::memset(textureSlots, 0, sizeof textureSlots);
    ResetLoaderState();
    frameTextureStep = ViewerTextureStep;
    fake_platform::Reset();
}

// Those, and the recording GL back to empty.
inline void ResetProcessState() {
    ResetProcessRecords();
    gl_recorder::Reset();
}

// Puts every process-wide record back to its state at process start, and the stand-ins
// back to empty, so each test starts as a fresh run of the program would.
#pragma once

#include <cstring>

#include "render/render_state.h"
#include "shell/viewer_state.h"
#include "support/fake_platform.h"
#include "support/gl/gl_recorder.h"
#include "window/render_window.h"

inline void ResetProcessState() {
    viewerState = ViewerState{};
    std::memset(keyDown, 0, sizeof keyDown);
    renderWindow = RenderWindow{};
    pixelFormatRequest = PIXELFORMATDESCRIPTOR{};
    renderDefaultsInitializer = InitRenderState;
    fake_platform::Reset();
    gl_recorder::Reset();
}

// The entry point: the start-up question, the frame loop and the shutdown.
#include "window/platform.h"

#include <cstdio>

#include "render/hallway_frame.h"
#include "shell/render_window.h"
#include "shell/viewer_state.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBitsPerPixel = 16;

// Only Yes takes the display. A box that could not be shown (0) was answered by no one,
// and IDCANCEL, which Wine gives for Escape and the close button on a Yes/No box, is no
// Yes either: both mean a window.
void AskForFullscreen() {
    const int answer = MessageBoxA(nullptr, "Would You Like To Run In Fullscreen Mode?",
                                   "Start FullScreen?", MB_YESNO | MB_ICONQUESTION);
    // Where a standard error exists, it says why no question came.
    if (answer == 0)
        std::fputs("hallway: the start-up question could not be shown; starting in a window\n",
                   stderr);
    viewerState.fullscreenMode = answer == IDYES;
}

// The render window in the viewer's display mode, which then becomes the mode the window
// took (windowed where the user took that for a refused fullscreen mode).
bool OpenRenderWindow(const char* title) {
    const bool created =
        CreateRenderWindow(title, kWidth, kHeight, kBitsPerPixel, viewerState.fullscreenMode);
    viewerState.fullscreenMode = renderWindow.fullscreen;
    return created;
}

// A window in the other display mode. On false the old window is already released.
bool ToggleDisplayMode() {
    DestroyRenderWindow();
    viewerState.fullscreenMode = !viewerState.fullscreenMode;
    return OpenRenderWindow("Tavrin Hallway Walkthrough");
}

enum class PassResult { Continue, EndLoop, WindowLost };

// A pass that found no message: draw, Escape test, present, key rules, re-creation.
PassResult RunIdlePass() {
    if (viewerState.windowActive &&
        !RenderHallwayFrame(viewerState.cameraYaw, viewerState.cameraDepth, viewerState.lightsOn))
        return PassResult::EndLoop;
    // Ends before presenting: the frame just drawn is never shown and no key acts.
    if (keyDown[VK_ESCAPE]) return PassResult::EndLoop;
    // Presented also while inactive: the key rules still run once per swap.
    SwapBuffers(renderWindow.deviceContext);
    if (ApplyHeldKeys() && !ToggleDisplayMode()) return PassResult::WindowLost;
    return PassResult::Continue;
}

struct LoopEnd {
    bool windowHeld;  // false after a failed re-creation, which released the window already
    int exitCode;
};

// Never waits: one pending message per pass, and a frame only when none is pending.
LoopEnd RunFrameLoop() {
    MSG message = {};
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return {true, static_cast<int>(message.wParam)};
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        switch (RunIdlePass()) {
            case PassResult::Continue: break;
            case PassResult::EndLoop: return {true, 0};
            case PassResult::WindowLost: return {false, 0};
        }
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    AskForFullscreen();
    // A failed creation has shown its own box and released what it held.
    if (!OpenRenderWindow("Velmora 2")) return 0;
    const LoopEnd end = RunFrameLoop();
    if (end.windowHeld) DestroyRenderWindow();
    return end.exitCode;
}

#include "shell/window_proc.h"

#include "render/render_state.h"
#include "shell/viewer_state.h"

namespace {

// Virtual-key codes all lie below 256; anything above would index past the table.
void RecordKey(WPARAM code, bool down) {
    if (code < static_cast<WPARAM>(kKeyCount)) keyDown[code] = down;
}

}  // namespace

LRESULT CALLBACK ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            // The high word is the minimised state; activated or not, a visible window is drawn.
            viewerState.windowActive = HIWORD(wParam) == 0;
            return 0;
        case WM_SYSCOMMAND:
            // Compared whole, without masking the low four bits the system may use.
            if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
            break;
        case WM_CLOSE:
            // The frame loop ends on the quit message; DestroyRenderWindow releases the window.
            PostQuitMessage(0);
            return 0;
        case WM_KEYDOWN: RecordKey(wParam, true); return 0;
        case WM_KEYUP: RecordKey(wParam, false); return 0;
        case WM_SIZE:
            // The two halves are unsigned 16-bit sizes; 0 x 0 when minimised.
            ResizeProjection(LOWORD(lParam), HIWORD(lParam));
            return 0;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The display-mode switch and the cursor on the page.
//
// NOTE: a page cannot change the screen's mode; the Fullscreen API gives it the whole
// screen instead, and the page scales the 640x480 canvas to it keeping its shape. So a
// switch succeeds exactly when the browser grants fullscreen, which it does only in
// answer to a user's gesture (the click or key that answered the question before it).
#include "window/web/layer.h"
#include "window/web/page.h"

using namespace web_layer;

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    LayerState& state = State();
    if (!mode) {
        // Every switch is for this program only and ends with it: CDS_FULLSCREEN's meaning.
        if (state.fullscreen) web_fullscreen_leave();
        state.fullscreen = false;
        return DISP_CHANGE_SUCCESSFUL;
    }
    const DWORD bits = (mode->dmFields & DM_BITSPERPEL) ? mode->dmBitsPerPel : 32;
    const bool sized = !(mode->dmFields & DM_PELSWIDTH) || mode->dmPelsWidth > 0;
    const bool tall = !(mode->dmFields & DM_PELSHEIGHT) || mode->dmPelsHeight > 0;
    if (!sized || !tall || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return DISP_CHANGE_BADMODE;
    if (!state.fullscreen && !web_fullscreen_enter()) return DISP_CHANGE_FAILED;
    state.fullscreen = true;
    return DISP_CHANGE_SUCCESSFUL;
}

// The page's cursor, shown or hidden as the core's display count says.
void win32_core::ShowNativeCursor(bool shown) { web_cursor_show(shown); }

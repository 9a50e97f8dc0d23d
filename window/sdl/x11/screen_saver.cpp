// The screen saver, held off through the X server's own screen-saver extension.
//
// NOTE: SDL 2.26 cannot let the screen saver start again on X without a D-Bus session:
// its enable asks D-Bus to end an inhibition it never got, takes "nothing to end" for
// success, and never lifts the MIT-SCREEN-SAVER suspension its disable made (measured on
// Xvfb: the saver never came on after SDL_EnableScreenSaver). The layer suspends and
// resumes the server's saver itself, on SDL's own connection.
#include <SDL_syswm.h>
#include <X11/extensions/scrnsaver.h>

#include "window/sdl/layer.h"

namespace sdl_layer {
namespace {

// The X connection a window of ours was made on (SDL has one for all of them).
Display* DisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

}  // namespace

void UpdateScreenSaver() {
    LayerState& state = State();
    Window* active = FindWindow(Core().activeWindow);
    bool holdOff = active && active->visible && active->sizeKind != SIZE_MINIMIZED;
    if (holdOff == (state.screenSaverDisplay != nullptr)) return;
    Display* display =
        holdOff ? DisplayOf(active->sdl) : static_cast<Display*>(state.screenSaverDisplay);
    if (!display) return;
    XScreenSaverSuspend(display, holdOff ? True : False);
    XFlush(display);
    state.screenSaverDisplay = holdOff ? display : nullptr;
}

}  // namespace sdl_layer

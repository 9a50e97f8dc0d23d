// The X server's own screen saver, through its screen-saver extension.
//
// NOTE: SDL 2.26 cannot let the screen saver start again on X without a D-Bus session:
// its enable asks D-Bus to end an inhibition it never got, takes "nothing to end" for
// success, and never lifts the MIT-SCREEN-SAVER suspension its disable made (measured on
// Xvfb: the saver never came on after SDL_EnableScreenSaver). The layer suspends and
// resumes the server's saver itself, on SDL's own connection.
//
// NOTE: XWayland has no MIT-SCREEN-SAVER, and Xlib writes 'extension "MIT-SCREEN-SAVER"
// missing' to standard error on every call made without it: the extension is asked
// for first.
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

bool HasScreenSaverExtension(Display* display) {
    int eventBase = 0, errorBase = 0;
    return XScreenSaverQueryExtension(display, &eventBase, &errorBase) != False;
}

}  // namespace

void* HoldOffXScreenSaver(SDL_Window* window) {
    Display* display = DisplayOf(window);
    if (!display || !HasScreenSaverExtension(display)) return nullptr;
    XScreenSaverSuspend(display, True);
    XFlush(display);
    return display;
}

void LetXScreenSaverStart(void* connection) {
    Display* display = static_cast<Display*>(connection);
    XScreenSaverSuspend(display, False);
    XFlush(display);
}

}  // namespace sdl_layer

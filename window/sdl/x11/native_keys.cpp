// The X server's own key events, as SDL hands them over in its window-system events.
#include <SDL_syswm.h>

#include "window/sdl/box_window.h"
#include "window/sdl/layer.h"
#include "window/sdl/x11/native_keys.h"

namespace sdl_layer {
namespace {

bool IsNativeWindow(SDL_Window* sdl, unsigned long id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11 &&
           info.info.x11.window == id;
}

Window* FindWindowByNativeId(unsigned long id) {
    for (auto& [handle, window] : State().windows)
        if (IsNativeWindow(window.sdl, id)) return &window;
    return nullptr;
}

// A box's keys are its own: they never reach a window of the program.
bool IsBoxWindow(unsigned long id) {
    for (const BoxWindow* box : State().boxes)
        if (IsNativeWindow(box->sdl, id)) return true;
    return false;
}

}  // namespace

void ReceiveNativeEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool NativeKeyOf(const SDL_SysWMEvent& event, NativeKey* key) {
    const SDL_SysWMmsg* msg = event.msg;
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& native = msg->msg.x11.event;
    if (native.type != KeyPress && native.type != KeyRelease) return false;
    if (IsBoxWindow(native.xkey.window)) return false;
    Window* window = FindWindowByNativeId(native.xkey.window);
    key->press = native.type == KeyPress;
    key->keycode = native.xkey.keycode;
    key->time = native.xkey.time;
    // A key the server gives a window we do not know goes where our focus is.
    key->window = window ? window->handle : Core().focusWindow;
    return true;
}

}  // namespace sdl_layer

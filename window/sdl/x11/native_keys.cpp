#include "window/sdl/x11/native_keys.h"

#include <SDL_syswm.h>

#include "window/sdl/box_window.h"
#include "window/sdl/layer.h"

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

// The key event in a window-system event; false for any other event and for the keys
// of a message box.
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

void Start(SDL_Window*) { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

void TakeSystemEvent(const SDL_SysWMEvent& event, PassedKeys& out) {
    NativeKey key;
    if (NativeKeyOf(event, &key))
        TrackNativeKey(State().keys, key, out);
    else
        FlushKeys(State().keys, out);
}

void TakeKeyEvent(const SDL_KeyboardEvent& event, PassedKeys& out) {
    TrackSdlKey(State().keys, event, out);
}

// A native event SDL made nothing of has nothing more to wait for.
void Flush(PassedKeys& out) { FlushKeys(State().keys, out); }

}  // namespace

const NativeKeySource& X11NativeKeys() {
    static const NativeKeySource source{Start,        nullptr, nullptr, TakeSystemEvent,
                                        TakeKeyEvent, Flush,   Flush};
    return source;
}

}  // namespace sdl_layer

#include "window/sdl/x11/native_keys.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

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

// The letter of the key event just taken, for the SDL key event that follows it.
UINT lastLetter = 0;

// NOTE: SDL 2.26 through XWayland keeps the keycodes of the layout in use when it read
// the keymap: a layout switched to while it runs (weston 10, two layouts, Alt+Shift) is
// not followed, as Win32's virtual keys follow it at once. The key event carries the
// layout group in use (state bits 13-14).
UINT LetterInGroup(const XKeyEvent& key) {
    const unsigned group = (key.state >> 13) & 3;
    const KeySym sym = XkbKeycodeToKeysym(key.display, static_cast<KeyCode>(key.keycode),
                                          static_cast<int>(group), 0);
    if (sym >= XK_a && sym <= XK_z) return 'A' + static_cast<UINT>(sym - XK_a);
    if (sym >= XK_A && sym <= XK_Z) return 'A' + static_cast<UINT>(sym - XK_A);
    return 0;
}

// The key event in a window-system event; false for any other event and for the keys
// of a message box, which take SDL's key event themselves (LetterOf).
bool NativeKeyOf(const SDL_SysWMEvent& event, NativeKey* key) {
    lastLetter = 0;
    const SDL_SysWMmsg* msg = event.msg;
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& native = msg->msg.x11.event;
    if (native.type != KeyPress && native.type != KeyRelease) return false;
    lastLetter = LetterInGroup(native.xkey);
    if (IsBoxWindow(native.xkey.window)) return false;
    Window* window = FindWindowByNativeId(native.xkey.window);
    key->press = native.type == KeyPress;
    key->keycode = native.xkey.keycode;
    key->time = native.xkey.time;
    // A key the server gives a window we do not know goes where our focus is.
    key->window = window ? window->handle : Core().focusWindow;
    key->letter = lastLetter;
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
void Flush(PassedKeys& out) {
    lastLetter = 0;
    FlushKeys(State().keys, out);
}

// SDL makes its key event from the server's just before it, with nothing between.
UINT LetterOf(const SDL_KeyboardEvent&) { return lastLetter; }

}  // namespace

const NativeKeySource& X11NativeKeys() {
    static const NativeKeySource source{
        Start,            // start
        nullptr,          // pumped: Xlib ends the process itself on a lost connection
        nullptr,          // beforeEvent: the server's events come among SDL's
        TakeSystemEvent,  // systemEvent
        TakeKeyEvent,     // keyEvent
        Flush,            // otherEvent
        Flush,            // endBatch
        LetterOf,         // letterOf
    };
    return source;
}

}  // namespace sdl_layer

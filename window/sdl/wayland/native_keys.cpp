// The compositor's key events, from a wl_keyboard of the layer's own on SDL's
// connection: a compositor sends a client's key events to every keyboard it made.
//
// NOTE: the keyboard lives on an event queue of its own, so SDL's dispatching never
// calls it and it never dispatches SDL's events; SDL's reads of the socket fill both
// queues, and the layer dispatches this one before it takes each of SDL's events.
#include "window/sdl/wayland/native_keys.h"

#include <SDL_syswm.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "window/sdl/box_window.h"
#include "window/sdl/layer.h"
#include "window/sdl/wayland/connection.h"
#include "window/sdl/wayland/key_queue.h"

namespace sdl_layer {
namespace {

// Wayland numbers keys as Linux does; X, and the tracker, 8 higher.
constexpr uint32_t kXKeycodeOffset = 8;

struct Listener {
    wl_display* display = nullptr;
    wl_event_queue* eventQueue = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* focus = nullptr;  // where the keyboard is, while it is at one of ours
    KeyQueue waiting;             // the key events SDL's have not been paired with yet
};

Listener& Keys() {
    static Listener listener;
    return listener;
}

bool IsSurfaceOf(SDL_Window* sdl, wl_surface* surface) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_WAYLAND &&
           info.info.wl.surface == surface;
}

HWND WindowOfSurface(wl_surface* surface) {
    if (!surface) return nullptr;
    for (auto& [handle, window] : State().windows)
        if (IsSurfaceOf(window.sdl, surface)) return handle;
    return nullptr;
}

// A box's keys are its own: they never reach a window of the program.
bool IsBoxSurface(wl_surface* surface) {
    for (const BoxWindow* box : State().boxes)
        if (surface && IsSurfaceOf(box->sdl, surface)) return true;
    return false;
}

void OnKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }

void OnEnter(void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    Keys().focus = surface;  // keys held meanwhile make nothing, as on Win32
}

void OnLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    Keys().focus = nullptr;
    QueueFocusLeft(Keys().waiting);
}

void OnKey(void*, wl_keyboard*, uint32_t, uint32_t time, uint32_t key, uint32_t state) {
    if (IsBoxSurface(Keys().focus)) return;
    // A key at a surface we do not know goes where our focus is.
    HWND window = WindowOfSurface(Keys().focus);
    QueueNativeKey(Keys().waiting,
                   NativeKey{state == WL_KEYBOARD_KEY_STATE_PRESSED, key + kXKeycodeOffset, time,
                             window ? window : Core().focusWindow});
}

void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnEnter,     OnLeave,
                                                OnKey,    OnModifiers, OnRepeatInfo};

void OnCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
    Listener& keys = Keys();
    bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && !keys.keyboard) {
        keys.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keys.keyboard, &kKeyboardListener, nullptr);
    } else if (!keyboard && keys.keyboard) {
        wl_keyboard_destroy(keys.keyboard);
        keys.keyboard = nullptr;
        keys.focus = nullptr;
    }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    // The first seat, as SDL takes its keys from one.
    if (std::strcmp(interface, wl_seat_interface.name) != 0 || Keys().seat) return;
    void* seat = wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u));
    Keys().seat = static_cast<wl_seat*>(seat);
    wl_seat_add_listener(Keys().seat, &kSeatListener, nullptr);
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void Listen(SDL_Window* window) {
    Listener& keys = Keys();
    if (keys.display) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
    keys.display = info.info.wl.display;
    keys.eventQueue = wl_display_create_queue(keys.display);
    // The registry, and so the seat and the keyboard made from it, on the layer's queue.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(keys.display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), keys.eventQueue);
    keys.registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(keys.registry, &kRegistryListener, nullptr);
    wl_display_roundtrip_queue(keys.display, keys.eventQueue);  // the seat
    wl_display_roundtrip_queue(keys.display, keys.eventQueue);  // its keyboard
    // NOTE: the keyboard's keymap comes as a file, held open while its event waits on
    // this queue, which only pumping dispatches: at a low descriptor limit that is the
    // one EGL needs to load its driver while the next window is made.
    wl_display_roundtrip_queue(keys.display, keys.eventQueue);  // its keymap, closed
}

// The compositor's events that SDL's calls have read meanwhile.
void TakeWaylandKeys() {
    Listener& keys = Keys();
    if (keys.eventQueue) wl_display_dispatch_queue_pending(keys.display, keys.eventQueue);
}

// NOTE: SDL 2.26 goes on pumping a connection the compositor has closed (weston's kiosk
// shell closes it on a window larger than its output), so the viewer would run on with
// no window and no key to end it.
void EndIfWaylandLost() {
    Listener& keys = Keys();
    if (keys.display) EndOnWaylandError(wl_display_get_error(keys.display));
}

void TakeKeyEvent(const SDL_KeyboardEvent& event, PassedKeys& out) {
    TrackQueuedSdlKey(Keys().waiting, State().keys, event, out);
}

void TakeOtherEvent(PassedKeys& out) { TrackQueuedOther(Keys().waiting, State().keys, out); }

// What is left waiting has no SDL event coming.
void EndBatch(PassedKeys& out) { FlushQueued(Keys().waiting, State().keys, out); }

}  // namespace

const NativeKeySource& WaylandNativeKeys() {
    static const NativeKeySource source{
        Listen,            // start
        EndIfWaylandLost,  // pumped
        TakeWaylandKeys,   // beforeEvent
        nullptr,           // systemEvent: SDL gives none on Wayland
        TakeKeyEvent,      // keyEvent
        TakeOtherEvent,    // otherEvent
        EndBatch,          // endBatch
        nullptr,           // letterOf: SDL's keycodes follow the layout in use here
    };
    return source;
}

}  // namespace sdl_layer

// SDL's events as queued messages: keys to the window that has the focus, activation,
// sizes and close requests.
#include <vector>

#include "window/sdl/box_window.h"
#include "window/sdl/keys.h"
#include "window/sdl/layer.h"
#include "window/sdl/wayland/native_keys.h"
#include "window/sdl/x11/native_keys.h"

namespace sdl_layer {
namespace {

POINT CursorPoint() {
    int x = 0, y = 0;
    if (State().videoReady) SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
}

void QueueKeys(const std::vector<RoutedKey>& keys) {
    for (const RoutedKey& routed : keys) {
        // A window disabled by the box it owns gets no keys, as on Win32.
        Window* window = FindWindow(routed.window);
        if (!window || window->ownedBoxes > 0) continue;
        const KeyMessage& key = routed.key;
        Post(routed.window, key.message, key.wParam, key.lParam);
    }
}

// On Wayland the compositor's key events wait on their own queue (TakeWaylandKeys).
void FlushKeys() {
    std::vector<RoutedKey> keys;
    if (WaylandKeysListening())
        TrackQueuedOther(State().keys, keys);
    else
        FlushKeys(State().keys, keys);
    QueueKeys(keys);
}

void EndBatch() {
    std::vector<RoutedKey> keys;
    if (WaylandKeysListening())
        FlushQueued(State().keys, keys);
    else
        FlushKeys(State().keys, keys);
    QueueKeys(keys);
}

void ConvertKey(const SDL_KeyboardEvent& event) {
    std::vector<RoutedKey> keys;
    if (WaylandKeysListening())
        TrackQueuedSdlKey(State().keys, event, keys);
    else
        TrackSdlKey(State().keys, event, keys);
    QueueKeys(keys);
}

void ConvertNative(const SDL_SysWMEvent& event) {
    NativeKey key;
    if (!NativeKeyOf(event, &key)) {
        FlushKeys();
        return;
    }
    std::vector<RoutedKey> keys;
    TrackNativeKey(State().keys, key, keys);
    QueueKeys(keys);
}

void ConvertWindowEvent(const SDL_WindowEvent& event) {
    Window* window = FindWindowBySdlId(event.windowID);
    if (!window) return;  // events of a window destroyed meanwhile
    HWND handle = window->handle;
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: ActivateWindow(handle, Delivery::Post); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: DeactivateWindow(handle, Delivery::Post); break;
        case SDL_WINDOWEVENT_TAKE_FOCUS:
            // The window manager offers the focus; a Win32 window takes it unless it
            // is disabled by a box it owns.
            if (window->ownedBoxes == 0) SDL_SetWindowInputFocus(window->sdl);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: SyncWindowSize(handle, Delivery::Post); break;
        case SDL_WINDOWEVENT_CLOSE:
            // A disabled window's close button does nothing on Win32.
            if (window->ownedBoxes == 0) Post(handle, WM_CLOSE, 0, 0);
            break;
        default: break;
    }
}

void Convert(const SDL_Event& event) {
    bool keyEvent = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
                    event.type == SDL_SYSWMEVENT || event.type == SDL_TEXTINPUT;
    if (!keyEvent) FlushKeys();
    if (TakeBoxEvent(event)) return;  // a box's own keys, clicks and close
    switch (event.type) {
        case SDL_SYSWMEVENT: ConvertNative(event.syswm); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: ConvertKey(event.key); break;
        case SDL_WINDOWEVENT: ConvertWindowEvent(event.window); break;
        // Text, mouse, quit and the rest have no message the viewer is offered.
        default: break;
    }
}

}  // namespace

void PumpSdlEvents() {
    if (!State().videoReady) return;
    SDL_PumpEvents();
    EndIfWaylandLost();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        // Before each event: a call of SDL's made while the last one was handled may
        // have read the compositor's events behind the SDL events it made.
        TakeWaylandKeys();
        // At once: SDL keeps a window-system event's message only until the next take.
        Convert(event);
    }
    EndBatch();  // a release SDL did not report has nothing more to wait for
}

}  // namespace sdl_layer

MSG win32_core::StampedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, SDL_GetTicks(), sdl_layer::CursorPoint()};
}

void win32_core::PumpEvents() { sdl_layer::PumpSdlEvents(); }

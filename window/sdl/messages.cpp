// SDL's events as queued messages: keys to the window that has the focus, activation,
// sizes and close requests.
#include "window/sdl/box_window.h"
#include "window/sdl/keys.h"
#include "window/sdl/layer.h"
#include "window/sdl/native_keys.h"

namespace sdl_layer {
namespace {

POINT CursorPoint() {
    int x = 0, y = 0;
    if (State().videoReady) SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
}

// The last steps of a key's road: its message, to the window it is for.
void QueueKeys(const PassedKeys& keys) {
    for (const PassedKey& passed : keys) {
        // A window disabled by the box it owns gets no keys, as on Win32.
        Window* window = FindWindow(passed.window);
        if (!window || window->ownedBoxes > 0) continue;
        const KeyMessage key = KeyMessageOf(passed.event, passed.letter);
        if (key.message != 0) Post(passed.window, key.message, key.wParam, key.lParam);
    }
}

// The native key source's step for an event, if it has one, and its keys queued.
template <typename Step, typename... Event>
void TrackKeys(Step step, const Event&... event) {
    if (!step) return;
    PassedKeys keys;
    step(event..., keys);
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
    const NativeKeySource& source = NativeKeys();
    bool keyEvent = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
                    event.type == SDL_SYSWMEVENT || event.type == SDL_TEXTINPUT;
    if (!keyEvent) TrackKeys(source.otherEvent);
    if (TakeBoxEvent(event)) return;  // a box's own keys, clicks and close
    switch (event.type) {
        case SDL_SYSWMEVENT: TrackKeys(source.systemEvent, event.syswm); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TrackKeys(source.keyEvent, event.key); break;
        case SDL_WINDOWEVENT: ConvertWindowEvent(event.window); break;
        // Text, mouse, quit and the rest have no message the viewer is offered.
        default: break;
    }
}

}  // namespace

void PumpSdlEvents() {
    if (!State().videoReady) return;
    SDL_PumpEvents();
    const NativeKeySource& source = NativeKeys();
    if (source.pumped) source.pumped();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        // Before each event: a call of SDL's made while the last one was handled may
        // have read the window system's events behind the SDL events it made.
        if (source.beforeEvent) source.beforeEvent();
        // At once: SDL keeps a window-system event's message only until the next take.
        Convert(event);
    }
    TrackKeys(source.endBatch);  // a release SDL did not report has nothing more to wait for
}

}  // namespace sdl_layer

MSG win32_core::StampedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, SDL_GetTicks(), sdl_layer::CursorPoint()};
}

void win32_core::PumpEvents() { sdl_layer::PumpSdlEvents(); }

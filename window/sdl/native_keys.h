// The window system's own key events beside SDL's, which alone do not say what Win32
// would send (key_tracker.h): one source per window system, in its own folder (x11/,
// wayland/), chosen when the layer's first window is made. Where there is none (any
// other window system SDL runs on) SDL's key events pass as they are.
//
// A key's road: SDL's event (messages.cpp) -> the source, which lets it through or not
// and may make a release SDL dropped (through the key tracker) -> its message (keys.h)
// -> the queue of the window it is for.
#pragma once

#include <SDL.h>

#include "window/sdl/key_tracker.h"

namespace sdl_layer {

// A source's steps, in the order the layer takes SDL's events; a step a window system
// has no need of is null. Each step appends the key events it lets through to `out`.
struct NativeKeySource {
    // Once, on the connection the first window was made on.
    void (*start)(SDL_Window* window);
    // After each SDL_PumpEvents: a source whose connection is gone ends the process.
    void (*pumped)();
    // Before each of SDL's events is taken.
    void (*beforeEvent)();
    // SDL's window-system event, its key event, any other event, and the end of the
    // events SDL had.
    void (*systemEvent)(const SDL_SysWMEvent& event, PassedKeys& out);
    void (*keyEvent)(const SDL_KeyboardEvent& event, PassedKeys& out);
    void (*otherEvent)(PassedKeys& out);
    void (*endBatch)(PassedKeys& out);
    // The letter the key of SDL's key event types in the layout in use, 0 where SDL's
    // keycode says it: for the keys of a message box, which take SDL's events themselves.
    UINT (*letterOf)(const SDL_KeyboardEvent& event);
};

// Chooses the source by the window system `window` was made on and starts it, once
// until the layer is reset; called for every window the layer makes, boxes included.
void StartNativeKeys(SDL_Window* window);

// The source chosen; SDL's events alone before any window is made.
const NativeKeySource& NativeKeys();

// The virtual-key code of the key of SDL's key event in the layout in use.
UINT VirtualKeyInLayout(const SDL_KeyboardEvent& event);

}  // namespace sdl_layer

// Reading the X server's own key events through SDL. Kept apart so that only one file
// of the layer sees Xlib's declarations.
#pragma once

#include <SDL_events.h>

#include "window/sdl/key_tracker.h"

namespace sdl_layer {

// Asks SDL for its window-system events; once, after SDL's video has started.
void ReceiveNativeEvents();

// The key event in a window-system event; false for any other event and for the keys
// of a message box, which are the box's own.
bool NativeKeyOf(const SDL_SysWMEvent& event, NativeKey* key);

}  // namespace sdl_layer

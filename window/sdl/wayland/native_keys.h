// The compositor's own key events on Wayland, on a keyboard of the layer's own, paired
// with SDL's through the key queue (key_queue.h). Kept apart so that only one file of
// the layer sees Wayland's declarations.
#pragma once

#include "window/sdl/native_keys.h"

namespace sdl_layer {

// Listens on the connection the first window was made on; ends the process, as Xlib
// does for X, once the compositor has closed that connection.
const NativeKeySource& WaylandNativeKeys();

}  // namespace sdl_layer

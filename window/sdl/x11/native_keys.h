// The X server's own key events, as SDL hands them over in its window-system events,
// each just before the SDL key event it makes. Kept apart so that only one file of the
// layer sees Xlib's declarations.
#pragma once

#include "window/sdl/native_keys.h"

namespace sdl_layer {

const NativeKeySource& X11NativeKeys();

}  // namespace sdl_layer

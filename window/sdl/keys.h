// SDL keyboard events in Win32's terms: scan codes, virtual-key codes and the key
// message. Pure functions: they need no display and no initialised SDL.
#pragma once

#include <SDL_events.h>

#include "window/platform.h"
#include "window/win32_core/rules.h"

namespace sdl_layer {

// The Windows virtual-key code of a key, 0 when it has none. Letters follow the layout
// (the capital's code): `letter` where the window system said which letter the key types
// in the layout in use ('A'..'Z'), else SDL's keycode. Digits and punctuation follow
// their place on the keyboard, keypad keys the Num Lock state, as on Win32.
UINT VirtualKeyOf(const SDL_Keysym& key, UINT letter = 0);

using win32_core::KeyMessage;

// The message an SDL key event becomes, by the core's rule (win32_core::KeyMessageOf).
KeyMessage KeyMessageOf(const SDL_KeyboardEvent& event, UINT letter = 0);

}  // namespace sdl_layer

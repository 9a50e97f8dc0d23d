// SDL keyboard events in Win32's terms: virtual-key codes, the key message and its
// lParam. Pure functions: they need no display and no initialised SDL.
#pragma once

#include <SDL_events.h>

#include "window/platform.h"

namespace sdl_layer {

// Win32's scan code for a key: the PC (set 1) make code and the extended-key flag.
struct ScanCode {
    BYTE code;
    bool extended;
};

// The scan code of an SDL (USB) scancode; {0, false} for keys without one.
ScanCode PcScanCode(SDL_Scancode scancode);

// The Windows virtual-key code of a key, 0 when it has none. Letters follow the layout
// (the capital's code), digits and punctuation their place on the keyboard, keypad keys
// the Num Lock state as on Win32.
UINT VirtualKeyOf(const SDL_Keysym& key);

// lParam of a key message, as Win32 packs it.
LPARAM KeyLParam(ScanCode scan, bool keyUp, bool repeat, bool altContext);

struct KeyMessage {
    UINT message;  // 0: the key makes no message
    WPARAM wParam;
    LPARAM lParam;
};

// The message an SDL key event becomes: WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP
// for F10, Alt itself and keys pressed with Alt (not with Ctrl+Alt, which is AltGr).
KeyMessage KeyMessageOf(const SDL_KeyboardEvent& event);

}  // namespace sdl_layer

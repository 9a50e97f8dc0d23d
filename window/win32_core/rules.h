// Win32's rules that need nothing of a platform, the same for each of our layers: the
// message parameters Win32 packs, the key message a keystroke becomes, and which pixel
// format requests a layer's one format serves. Pure functions, tested on their own.
#pragma once

#include "window/platform.h"

namespace win32_core {

// WM_SIZE's lParam: the client width and height.
LPARAM SizeLParam(int clientWidth, int clientHeight);
// WM_ACTIVATE's wParam: the state, and whether the window is minimised.
WPARAM ActivateWParam(WORD state, bool minimized);

// A keystroke as a platform reports it, in Win32's terms.
struct KeyStroke {
    UINT virtualKey;  // 0: the key has none, and makes no message
    BYTE scanCode;    // the PC (set 1) make code, 0 for keys without one
    bool extended;    // the extended-key flag of the scan code
    bool keyUp;
    bool repeat;  // a key-down the held key repeats
    bool alt;     // Alt is held (for a release of Alt itself: still held without it)
    bool ctrl;
};

struct KeyMessage {
    UINT message;  // 0: the key makes no message
    WPARAM wParam;
    LPARAM lParam;
};

// The message a keystroke becomes: WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP for
// F10, Alt itself and keys pressed with Alt (not with Ctrl+Alt, which is AltGr).
KeyMessage KeyMessageOf(const KeyStroke& stroke);

// The one pixel format a layer offers: its colour and depth bits.
struct OfferedFormat {
    int colorBits;
    int depthBits;
};

// True when a ChoosePixelFormat request can be served by the offered format: RGBA,
// double-buffered (or not asked otherwise), drawable to a window, OpenGL, no more colour
// or depth bits than it has, and no alpha, stencil, accumulation or aux buffers.
bool CanServe(const PIXELFORMATDESCRIPTOR& request, const OfferedFormat& format);

}  // namespace win32_core

// The layer's decisions that need no display: window frames, the bits of its pixel
// format and the display-mode rule. Kept apart from the SDL calls so that they can be
// tested on their own.
#pragma once

#include <SDL_rect.h>

#include <vector>

#include "window/platform.h"
#include "window/win32_core/frame_metrics.h"

namespace sdl_layer {

// The client size CreateWindowExA gives a window whose outer size is width x height.
// On X11 the window manager draws the real frame outside our window; the fixed metrics
// of window/win32_core/frame_metrics.h only keep AdjustWindowRectEx and CreateWindowExA exact
// inverses of each other.
SDL_Point ClientSizeOf(int width, int height, DWORD style, bool menu);

// The window style bits that become SDL window flags.
bool IsBorderless(DWORD style);
bool IsResizable(DWORD style);

// The bits a pixel of an SDL pixel format takes, as Win32 counts colour bits: 32 for
// 8-bit red, green and blue stored in 32 bits, 16 for 5-6-5.
int PixelBitsOf(Uint32 sdlPixelFormat);

struct DisplaySize {
    int width;
    int height;
};

// ChangeDisplaySettingsA's answer to a mode request. The display must offer the width
// and height (a field the request leaves out keeps the desktop's); an X11 screen's depth
// is fixed, so a colour depth of 8, 16, 24 or 32 bits is accepted when the screen's
// pixels hold at least that many bits.
LONG DisplayModeVerdict(const DEVMODEA& request, const std::vector<DisplaySize>& offered,
                        DisplaySize desktop, int screenPixelBits);

}  // namespace sdl_layer

/*
 * Turns Win32 sizes, style bits and mode requests into SDL's terms or a verdict, keeping no state
 * here, so the calls can come in any order.
 */
#include "window/sdl/rules.h"

#include <SDL_pixels.h>

namespace sdl_layer {

SDL_Point ClientSizeOf(int width, int height, DWORD style, bool menu) {
    RECT frame = FrameInsets(style, menu);
    int clientWidth = width - frame.left - frame.right;
    int clientHeight = height - frame.top - frame.bottom;
    // SDL refuses empty windows; Win32 would keep at least the frame, with no client.
    return SDL_Point{clientWidth > 0 ? clientWidth : 1, clientHeight > 0 ? clientHeight : 1};
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so either one alone already stops a window
// from being borderless.
bool IsBorderless(DWORD style) { return !(style & (WS_CAPTION | WS_THICKFRAME)); }

bool IsResizable(DWORD style) { return style & WS_THICKFRAME; }

int PixelBitsOf(Uint32 sdlPixelFormat) {
    // The larger count wins: 5-5-5 has 15 bits in 2 bytes and gives 16, while a 1-bit indexed
    // format has 0 bytes and gives 1.
    int bytes = SDL_BYTESPERPIXEL(sdlPixelFormat);
    int bits = SDL_BITSPERPIXEL(sdlPixelFormat);
    return bytes * 8 > bits ? bytes * 8 : bits;
}

LONG DisplayModeVerdict(const DEVMODEA& request, const std::vector<DisplaySize>& offered,
                        DisplaySize desktop, int screenPixelBits) {
    if (request.dmFields & DM_BITSPERPEL) {
        DWORD bits = request.dmBitsPerPel;
        bool known = bits == 8 || bits == 16 || bits == 24 || bits == 32;
        if (!known || static_cast<int>(bits) > screenPixelBits) return DISP_CHANGE_BADMODE;
    }
    int width =
        (request.dmFields & DM_PELSWIDTH) ? static_cast<int>(request.dmPelsWidth) : desktop.width;
    int height = (request.dmFields & DM_PELSHEIGHT) ? static_cast<int>(request.dmPelsHeight)
                                                    : desktop.height;
    // Both sides must match exactly, so an empty list refuses even the desktop's own size.
    for (const DisplaySize& size : offered)
        if (size.width == width && size.height == height) return DISP_CHANGE_SUCCESSFUL;
    return DISP_CHANGE_BADMODE;
}

}  // namespace sdl_layer

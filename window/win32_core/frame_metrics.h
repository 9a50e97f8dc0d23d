// The frame Win32 draws around a client area, at 96 dpi: what AdjustWindowRectEx adds
// and CreateWindowExA takes away again. The core, both layers and the tests' fake use it,
// so that they agree on every window's outer and client size.
#pragma once

#include "window/platform.h"

// A sizing frame with its padding, a fixed dialog frame, a thin border, the caption and
// the menu bar.
constexpr LONG kSizingFrame = 8;
constexpr LONG kDialogFrame = 3;
constexpr LONG kThinBorder = 1;
constexpr LONG kCaption = 23;
constexpr LONG kMenuBar = 20;

// The frame on each side of a client area of this style.
inline RECT FrameInsets(DWORD style, bool menu) {
    LONG side = (style & WS_THICKFRAME) ? kSizingFrame
                : (style & WS_DLGFRAME) ? kDialogFrame
                : (style & WS_BORDER)   ? kThinBorder
                                        : 0;
    LONG top = side;
    if ((style & WS_CAPTION) == WS_CAPTION) top += kCaption;
    if (menu) top += kMenuBar;
    return RECT{side, top, side, side};
}

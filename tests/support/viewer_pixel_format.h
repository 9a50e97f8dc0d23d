// The pixel format the viewer asks for (16-bit colour and depth, double-buffered RGBA), as
// the tests of the layers' one format ask for it.
#pragma once

#include "window/platform.h"

inline PIXELFORMATDESCRIPTOR ViewerPixelFormat() {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 16;
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

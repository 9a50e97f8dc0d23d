/*
 * Renders into a byte buffer the object owns, then reads single pixels back from it.
 */
#include "support/offscreen.h"

#include <GL/gl.h>

#include <cstddef>

OffscreenContext::OffscreenContext(int width, int height)
    : buffer_(size_t(width) * height * 4), width_(width), height_(height) {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    ok_ = context_ && OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, width, height);
    // Applies to the current context, so it must follow OSMesaMakeCurrent.
    OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 is the top row, as on screen
}

OffscreenContext::~OffscreenContext() {
    if (context_) OSMesaDestroyContext(context_);
}

Rgb OffscreenContext::At(int x, int y) const {
    glFinish();
    // Four bytes per pixel: at width 10, (2, 1) starts at byte 48.
    const uint8_t* p = &buffer_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2]};
}

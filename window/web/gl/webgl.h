// The WebGL side of the web layer's OpenGL 1.1 subset (window/web/gl/webgl.js): the
// canvases' contexts, their textures, and the subset's clears and draws. Numbers are the
// page's own.
#pragma once

#include <cstdint>

extern "C" {

// A WebGL 2 context (WebGL 1 where the browser has no 2) on the window's canvas: its page
// number, or 0 when none can be made.
int web_gl_context_create(uint32_t window);
void web_gl_context_delete(int page);
void web_gl_make_current(int page);
// The largest texture width and height the context takes (WebGL's MAX_TEXTURE_SIZE).
int web_gl_max_texture_size(int page);
// 1 when the context takes textures of any size with every wrap mode (WebGL 2), 0 when
// it takes only sides that are powers of two (WebGL 1).
int web_gl_context_any_size(int page);
void web_gl_viewport(int x, int y, int width, int height);
void web_gl_clear(int colour, int depth, const float* rgba, float clearDepth);
int web_gl_texture_create(void);
void web_gl_texture_delete(int texture);
void web_gl_texture_image(int texture, int width, int height, int format, const void* pixels,
                          int alignment);
void web_gl_texture_filters(int texture, int minFilter, int magFilter, int wrapS, int wrapT);
// Triangles of vertices laid out as web_gl's FixedContext::drawn.
void web_gl_draw(const float* vertices, int count, int texture, int depthTest, int depthFunc);

}  // extern "C"

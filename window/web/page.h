// The page's side of the web layer (window/web/library.js): the DOM windows, their
// WebGL contexts, the page's dialogs, the Fullscreen API and the browser's event loop.
// Strings are UTF-8; handles are the layer's own numbers.
#pragma once

#include <cstdint>

extern "C" {

// Windows: a frame with a title bar (or none, for a popup) around a canvas.
void web_window_create(uint32_t window, const char* title, int popup, int width, int height);
void web_window_show(uint32_t window, int visible);
void web_window_destroy(uint32_t window);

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

// Gives the browser control until the next animation frame: the canvas is presented.
void web_wait_frame(void);
// Gives the browser control until a page event is queued or a dialog is answered.
void web_wait_event(void);
// Takes the next queued page event into event[0..4]: 1 when there was one.
int web_next_event(int32_t* event);

// A modal dialog, by its number; its answer (a Win32 button id) is 0 while it is open.
int web_box_show(const char* caption, const char* text, int yesNo);
int web_box_answer(int box);

// The Fullscreen API: 1 when the page went fullscreen, 0 when the browser refused.
int web_fullscreen_enter(void);
void web_fullscreen_leave(void);
void web_cursor_show(int visible);

// The program's end, with its exit code: the page offers to start again.
void web_program_ended(int exitCode);

}  // extern "C"

// Page event kinds, in event[0].
enum WebEventKind : int32_t {
    kWebKey = 1,    // [1] virtual-key code, [2] scan code (+ 0x100: extended), [3] WebKeyFlags
    kWebClose = 2,  // [1] window: its title bar's close button was clicked
};

// What a key event says beside its codes, in event[3]; the core makes the message.
enum WebKeyFlags : int32_t {
    kWebKeyUp = 1,
    kWebKeyRepeat = 2,
    kWebKeyAlt = 4,
    kWebKeyCtrl = 8,
};

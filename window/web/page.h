// The page's side of the web layer, one library a concern: the page's events and the
// browser's event loop (page_events.js), the DOM windows (page_windows.js), the keys
// (page_keys.js), the dialogs (page_dialogs.js) and the Fullscreen API
// (page_fullscreen.js). The WebGL contexts are the GL subset's (gl/webgl.h).
// Strings are UTF-8; handles are the layer's own numbers.
#pragma once

#include <cstdint>

extern "C" {

// Windows: a frame with a title bar (or none, for a popup) around a canvas.
void web_window_create(uint32_t window, const char* title, int popup, int width, int height);
void web_window_show(uint32_t window, int visible);
void web_window_destroy(uint32_t window);

// Gives the browser control until the next animation frame: the canvas is presented.
void web_wait_frame(void);
// Gives the browser control until a page event is queued.
void web_wait_event(void);
// Takes the next queued page event into event[0..4]: 1 when there was one.
int web_next_event(int32_t* event);

// A modal dialog with `count` buttons, each its label and the Win32 id it answers: its
// number. Its keys and clicks come as page events; the layer answers them.
int web_box_show(const char* caption, const char* text, const char* const* labels, const int* ids,
                 int count);
// The button with the keyboard focus, and the one pushed (-1 for none).
void web_box_buttons(int box, int focus, int pushed);
void web_box_close(int box);

// The Fullscreen API: 1 when the page went fullscreen, 0 when the browser refused.
int web_fullscreen_enter(void);
void web_fullscreen_leave(void);
void web_cursor_show(int visible);

// The program's end, with its exit code: the page offers to start again.
void web_program_ended(int exitCode);

}  // extern "C"

// Page event kinds, in event[0].
enum WebEventKind : int32_t {
    kWebKey = 1,       // [1] virtual-key code, [2] scan code (+ 0x100: extended), [3] WebKeyFlags
    kWebClose = 2,     // [1] window: its title bar's close button was clicked
    kWebBoxClick = 3,  // [1] dialog, [2] its button (from the left) clicked
};

// What a key event says beside its codes, in event[3]; the core makes the message.
enum WebKeyFlags : int32_t {
    kWebKeyUp = 1,
    kWebKeyRepeat = 2,
    kWebKeyAlt = 4,
    kWebKeyCtrl = 8,
    kWebKeyShift = 16,
};

// Our own Win32 on a web page, beside the core (window/win32_core/core.h), compiled to
// WebAssembly. This header is internal to the layer: the records behind our Win32
// handles and the helpers its files share. Nothing outside window/web/ and the
// contract's adapter includes it.
//
// What the layer gives, and where:
//   page_windows.cpp  CreateWindowExA (a frame with a canvas on the page), the native steps
//                 of showing and hiding
//   context.cpp   the one pixel format (index 1), wglCreateContext (one at a time per
//                 window), wglMakeCurrent, wglDeleteContext, SwapBuffers (which gives
//                 the browser its turn)
//   display.cpp   ChangeDisplaySettingsA (the Fullscreen API in its place), the cursor
//   messages.cpp  the page's events as queued messages (keys, close requests), and the
//                 keys and clicks of the open dialog (boxes.cpp answers them)
//   boxes.cpp     MessageBoxA (MB_OK and MB_YESNO as the page's dialogs, in the core's
//                 modal loop, their keys and clicks answered by the core's box rules)
//   main.cpp      main, which calls WinMain and tells the page the program ended
//   page.h        the calls into the page's libraries, one a concern: the events and
//                 the browser's event loop (page_events.js), the DOM windows
//                 (page_windows.js), the keys (page_keys.js), the dialogs
//                 (page_dialogs.js), the Fullscreen API (page_fullscreen.js); the page
//                 itself is index.html with its own scripts (page.js, pictures.js),
//                 manifest and service worker
//   gl/           the OpenGL 1.1 subset the viewer calls, its fixed contexts (gl/gl.h),
//                 on WebGL 2 or 1 through its own library (gl/webgl.h, gl/webgl.js)
//
// What it leaves out, beside what platform.h lists: the windows' positions (the page
// puts every window at its corner), raising (a page window has no stacking the program
// can see), minimising, maximising and resizing, a display mode (the Fullscreen API
// gives the whole screen, scaled), the cursor's position, and any screen saver.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "window/platform.h"
#include "window/web/gl/gl.h"
#include "window/win32_core/boxes.h"
#include "window/win32_core/core.h"

namespace web_layer {

// The core's records and functions are the layer's own; the layer's Window and FindWindow
// are the core's with the page's part added.
using namespace win32_core;

// A window as Win32 keeps it, with what its canvas allows. A page window is never
// minimised: its sizeKind stays SIZE_RESTORED.
struct Window : WindowRecord {
    bool hasContext = false;  // a canvas gives one WebGL context only
};

struct Context {
    HDC dc = nullptr;  // the DC it was made for: its canvas's WebGL context
    web_gl::FixedContext* gl = nullptr;
};

// A message box on the page: what it shows, and what the user has done to it so far.
struct Dialog {
    const char* caption;
    const char* text;
    BoxButtons buttons;
    BoxState state;
    int number = 0;  // the page's number for it
};

// What the layer holds beside the core's state, in one record.
struct LayerState {
    std::map<HWND, Window> windows;  // the records, owned here, found through the core
    std::map<HGLRC, Context> contexts;
    HGLRC currentContext = nullptr;
    bool fullscreen = false;       // the page holds the Fullscreen API's grant
    std::vector<Dialog*> dialogs;  // the open dialogs, innermost last, each in its modal loop
};

LayerState& State();

// Back to the state at process start: every window, context and queued message gone.
// For the contract table, which starts each row as a fresh run would.
void ResetLayer();

// The page knows windows by their handles' numbers (core.h: they fit 32 bits).
uint32_t HandleNumber(const void* handle);
HWND WindowFromNumber(uint32_t number);

Window* FindWindow(HWND handle);
Window* FindWindowByDc(HDC dc);

// Moves the page's queued events into the message queue; keys go to the focus window,
// or to the innermost dialog while one is open.
void PumpPageEvents();

// The open dialog that has the keyboard, or null (boxes.cpp).
Dialog* InnermostDialog();
// A key pressed or released in the dialog, and a click on a dialog's button: the core's
// box rules answer them.
void DialogKey(Dialog& dialog, UINT key, bool up, bool shift);
void DialogClick(uint32_t number, int button);

}  // namespace web_layer

// Internal to the web layer: the records behind our Win32 handles and the helpers its
// files share. Nothing outside window/web/ and the contract's adapter includes this.
#pragma once

#include <cstdint>
#include <map>

#include "window/platform.h"
#include "window/web/gl/gl.h"
#include "window/win32/core.h"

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

// What the layer holds beside the core's state, in one record.
struct LayerState {
    std::map<HWND, Window> windows;  // the records, owned here, found through the core
    std::map<HGLRC, Context> contexts;
    HGLRC currentContext = nullptr;
    bool fullscreen = false;  // the page holds the Fullscreen API's grant
    int openBoxes = 0;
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
// and nowhere while a dialog is open.
void PumpPageEvents();

}  // namespace web_layer

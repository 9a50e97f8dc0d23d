// Internal to the web layer: the records behind our Win32 handles and the helpers its
// files share. Nothing outside window/web_*.cpp includes this.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "window/platform.h"
#include "window/web_gl.h"

namespace web_layer {

struct WindowClass {
    std::string name;
    WNDCLASSA info;  // info.lpszClassName points at `name`
};

struct Window {
    HWND handle = nullptr;
    HDC dc = nullptr;  // the private DC, one per window
    WNDPROC proc = nullptr;
    std::string classKey;
    DWORD style = 0;
    bool pixelFormatSet = false;
    bool hasContext = false;  // a canvas gives one WebGL context only
    bool visible = false;
    bool shownBefore = false;
    bool destroying = false;
    int clientWidth = 0;
    int clientHeight = 0;
};

struct Context {
    HDC dc = nullptr;  // the DC it was made for: its canvas's WebGL context
    web_gl::FixedContext* gl = nullptr;
};


struct LayerState {
    std::map<std::string, WindowClass> classes;  // keyed by lower-case name
    unsigned classesRegistered = 0;
    std::map<HWND, Window> windows;
    std::map<HGLRC, Context> contexts;
    HGLRC currentContext = nullptr;
    HWND activeWindow = nullptr;
    HWND focusWindow = nullptr;
    bool fullscreen = false;  // the page holds the Fullscreen API's grant
    int cursorCount = 0;
    int openBoxes = 0;
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
};

LayerState& State();

// Back to the state at process start: every window, context and queued message gone.
// For the contract table, which starts each row as a fresh run would.
void ResetLayer();

// Handles are numbers from one counter, never reused; they fit 32-bit parameters.
uint32_t NextHandleValue();
template <typename Handle>
Handle NewHandle() {
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(NextHandleValue()));
}
uint32_t HandleNumber(const void* handle);
HWND WindowFromNumber(uint32_t number);

Window* FindWindow(HWND handle);
Window* FindWindowByDc(HDC dc);

// Calls the window's procedure at once, as SendMessage does; 0 for no such window.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Activation and focus, with the messages Win32 sends for them.
void ActivateWindow(HWND window);
void DeactivateWindow(HWND window);
void FocusWindow(HWND window);

// Moves the page's queued events into the message queue; keys go to the focus window,
// and nowhere while a dialog is open.
void PumpPageEvents();
void DiscardMessagesOf(HWND window);

}  // namespace web_layer

// The window calls around a layer's native windows: DestroyWindow, ShowWindow,
// SetForegroundWindow and SetFocus, with the messages Win32 sends for them; the layer
// gives only the native steps (core.h).
#include "window/win32_core/core.h"

using namespace win32_core;

namespace {

void Raise(HWND window) {
    if (auto step = NativeScreenSteps().raise) step(window);
}

void TakeKeyboard(HWND window) {
    if (auto step = NativeScreenSteps().takeKeyboard) step(window);
}

}  // namespace

BOOL DestroyWindow(HWND handle) {
    WindowRecord* window = FindRecord(handle);
    if (!window || window->destroying) return FALSE;
    window->destroying = true;
    window->visible = false;
    ShowNativeWindow(*window, false);
    SendDestructionMessages(handle);
    return TRUE;
}

BOOL ShowWindow(HWND handle, int command) {
    WindowRecord* window = FindRecord(handle);
    if (!window) return FALSE;
    // SW_SHOW is the one show command offered; the others change nothing.
    if (command != SW_SHOW) return FALSE;
    const bool wasVisible = window->visible;
    if (!wasVisible) {
        Send(handle, WM_SHOWWINDOW, TRUE, 0);
        if (!(window = FindRecord(handle))) return FALSE;
        ShowNativeWindow(*window, true);
        window->visible = true;
    }
    // Showing activates, on the screen as well: raised and given the keyboard.
    Raise(handle);
    TakeKeyboard(handle);
    ActivateWindow(handle, Delivery::Send);
    if ((window = FindRecord(handle)) && !window->shownBefore) {
        window->shownBefore = true;  // Win32 reports the size when first shown
        Send(handle, WM_SIZE, window->sizeKind,
             SizeLParam(window->clientWidth, window->clientHeight));
    }
    return wasVisible;
}

BOOL SetForegroundWindow(HWND handle) {
    if (!FindRecord(handle)) return FALSE;
    Raise(handle);
    ActivateWindow(handle, Delivery::Send);
    return TRUE;
}

HWND SetFocus(HWND handle) {
    const HWND previous = Core().focusWindow;
    if (!handle) {
        FocusWindow(nullptr, Delivery::Send);
        return previous;
    }
    if (!FindRecord(handle)) return nullptr;
    TakeKeyboard(handle);
    ActivateWindow(handle, Delivery::Send);  // a top-level window is activated first
    FocusWindow(handle, Delivery::Send);
    return previous;
}

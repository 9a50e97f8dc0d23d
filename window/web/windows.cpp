// Windows on the page: the layer's state, creation and destruction with their messages,
// showing, activation and focus.
#include <algorithm>

#include "window/web/layer.h"
#include "window/web/page.h"
#include "window/win32/frame_metrics.h"

namespace web_layer {
namespace {

LPARAM SizeLParam(int width, int height) { return MAKELONG(width, height); }

}  // namespace

LayerState& State() {
    static LayerState state;
    return state;
}

void ResetLayer() {
    LayerState& state = State();
    for (auto& [handle, context] : state.contexts) {
        web_gl_context_delete(web_gl::PageContextOf(context.gl));
        web_gl::DeleteFixedContext(context.gl);
    }
    for (auto& [handle, window] : state.windows) web_window_destroy(HandleNumber(handle));
    state = LayerState{};
    win32_core::ResetCore();
    web_cursor_show(1);
}

uint32_t NextHandleValue() {
    static uint32_t next = 0x1000;
    next += 4;
    return next;
}

uint32_t HandleNumber(const void* handle) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

HWND WindowFromNumber(uint32_t number) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(number));
}

// Every window the core knows in this program is one of this layer's records.
Window* FindWindow(HWND handle) { return static_cast<Window*>(FindRecord(handle)); }

Window* FindWindowByDc(HDC dc) { return static_cast<Window*>(FindRecordByDc(dc)); }

}  // namespace web_layer

// Takes the window off the page once the core has forgotten it.
void win32_core::ReleaseNativeWindow(HWND handle) {
    using namespace web_layer;
    web_window_destroy(HandleNumber(handle));
    State().windows.erase(handle);
}

using namespace web_layer;

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int, int, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    WindowClass* windowClass = FindClass(className);
    if (!windowClass || (parent && !FindWindow(parent))) return nullptr;
    const RECT frame = FrameInsets(style, menu != nullptr);
    Window record;
    record.handle = NewHandle<HWND>();
    record.dc = NewHandle<HDC>();
    record.proc = windowClass->info.lpfnWndProc;
    record.classKey = ClassKey(windowClass->name.c_str());
    record.style = style;
    record.clientWidth = std::max<int>(0, width - frame.left - frame.right);
    record.clientHeight = std::max<int>(0, height - frame.top - frame.bottom);
    const HWND handle = record.handle;
    State().windows[handle] = record;
    AddWindow(State().windows[handle]);
    // Borderless windows have no title bar; the page places every window at its corner.
    web_window_create(HandleNumber(handle), windowName ? windowName : "",
                      (style & WS_CAPTION) != WS_CAPTION, record.clientWidth, record.clientHeight);
    return SendCreationMessages(handle);
}

BOOL DestroyWindow(HWND handle) {
    Window* window = FindWindow(handle);
    if (!window || window->destroying) return FALSE;
    window->destroying = true;
    window->visible = false;
    web_window_show(HandleNumber(handle), 0);
    SendDestructionMessages(handle);
    return TRUE;
}

BOOL ShowWindow(HWND handle, int command) {
    Window* window = FindWindow(handle);
    if (!window) return FALSE;
    // SW_SHOW is the one show command offered; the others change nothing.
    if (command != SW_SHOW) return FALSE;
    const bool wasVisible = window->visible;
    if (!wasVisible) {
        Send(handle, WM_SHOWWINDOW, TRUE, 0);
        if (!(window = FindWindow(handle))) return FALSE;
        window->visible = true;
        web_window_show(HandleNumber(handle), 1);
    }
    ActivateWindow(handle, Delivery::Send);
    if ((window = FindWindow(handle)) && !window->shownBefore) {
        window->shownBefore = true;  // Win32 reports the size when first shown
        Send(handle, WM_SIZE, SIZE_RESTORED, SizeLParam(window->clientWidth, window->clientHeight));
    }
    return wasVisible;
}

BOOL SetForegroundWindow(HWND handle) {
    if (!FindWindow(handle)) return FALSE;
    ActivateWindow(handle, Delivery::Send);
    return TRUE;
}

HWND SetFocus(HWND handle) {
    const HWND previous = Core().focusWindow;
    if (!handle) {
        FocusWindow(nullptr, Delivery::Send);
        return previous;
    }
    if (!FindWindow(handle)) return nullptr;
    ActivateWindow(handle, Delivery::Send);  // a top-level window is activated first
    FocusWindow(handle, Delivery::Send);
    return previous;
}

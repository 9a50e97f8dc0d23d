// Window classes and windows on the page: creation and destruction with their messages,
// showing, activation and focus, the default window procedure, and the stock module,
// icon and cursor.
#include <algorithm>
#include <cctype>

#include "window/frame_metrics.h"
#include "window/web_layer.h"
#include "window/web_page.h"

namespace web_layer {
namespace {

std::string ClassKey(LPCSTR name) {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// A class by name; Win32 compares them without case. No atoms are given out to name a
// class by, so an integer in place of a name finds none.
WindowClass* FindClass(LPCSTR name) {
    if (!name || reinterpret_cast<uintptr_t>(name) <= 0xFFFF) return nullptr;
    auto& classes = State().classes;
    auto it = classes.find(ClassKey(name));
    return it == classes.end() ? nullptr : &it->second;
}

constexpr WPARAM kCloseCommand = 0xF060;  // SC_CLOSE: what Alt+F4 asks for

// The program's module and the two stock resources it loads: tokens that only need to
// be non-null and distinct.
char programModule;
char winLogoIcon;
char arrowCursor;

HINSTANCE ProgramOr(HINSTANCE instance) { return instance ? instance : GetModuleHandleA(nullptr); }

WPARAM HandleParam(HWND window) { return HandleNumber(window); }

void ReleaseWindow(HWND handle) {
    LayerState& state = State();
    if (state.activeWindow == handle) state.activeWindow = nullptr;
    if (state.focusWindow == handle) state.focusWindow = nullptr;
    web_window_destroy(HandleNumber(handle));
    state.windows.erase(handle);
    DiscardMessagesOf(handle);
}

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

Window* FindWindow(HWND handle) {
    auto& windows = State().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
}

Window* FindWindowByDc(HDC dc) {
    if (!dc) return nullptr;
    for (auto& [handle, window] : State().windows)
        if (window.dc == dc) return &window;
    return nullptr;
}

LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindow(handle);
    if (!window || !window->proc) return 0;
    WNDPROC proc = window->proc;  // the record may be gone once the procedure returns
    return proc(handle, message, wParam, lParam);
}

void FocusWindow(HWND handle) {
    LayerState& state = State();
    const HWND previous = state.focusWindow;
    if (previous == handle) return;
    state.focusWindow = handle;
    if (previous) Send(previous, WM_KILLFOCUS, HandleParam(handle), 0);
    if (handle) Send(handle, WM_SETFOCUS, HandleParam(previous), 0);
}

void ActivateWindow(HWND handle) {
    LayerState& state = State();
    if (state.activeWindow == handle) return;
    if (state.activeWindow) DeactivateWindow(state.activeWindow);
    if (!FindWindow(handle)) return;
    state.activeWindow = handle;
    // A page window is never minimised: the high word stays 0.
    Send(handle, WM_ACTIVATE, WA_ACTIVE, 0);
    if (state.activeWindow == handle) FocusWindow(handle);
}

void DeactivateWindow(HWND handle) {
    LayerState& state = State();
    if (state.activeWindow != handle) return;
    state.activeWindow = nullptr;
    Send(handle, WM_ACTIVATE, WA_INACTIVE, 0);
    if (state.focusWindow == handle) FocusWindow(nullptr);
}

}  // namespace web_layer

using namespace web_layer;

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // The program is the only module the page holds.
    if (moduleName) return nullptr;
    return reinterpret_cast<HMODULE>(&programModule);
}

// The program has no resources of its own; any other id is one Win32 would not find.
HICON LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    if (instance || iconName != IDI_WINLOGO) return nullptr;
    return reinterpret_cast<HICON>(&winLogoIcon);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    if (instance || cursorName != IDC_ARROW) return nullptr;
    return reinterpret_cast<HCURSOR>(&arrowCursor);
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpfnWndProc) return 0;
    const LPCSTR name = windowClass->lpszClassName;
    if (!name || reinterpret_cast<uintptr_t>(name) <= 0xFFFF || FindClass(name)) return 0;
    LayerState& state = State();
    WindowClass& entry = state.classes[ClassKey(name)];
    entry.name = name;
    entry.info = *windowClass;
    entry.info.lpszClassName = entry.name.c_str();
    entry.info.lpszMenuName = nullptr;  // no menus are offered
    entry.info.hInstance = ProgramOr(windowClass->hInstance);
    // A nonzero atom in Win32's range of class atoms; it names nothing here.
    return static_cast<ATOM>(0xC000 + state.classesRegistered++ % 0x4000);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    WindowClass* windowClass = FindClass(className);
    if (!windowClass || windowClass->info.hInstance != ProgramOr(instance)) return FALSE;
    const std::string key = ClassKey(windowClass->name.c_str());
    // Win32 keeps a class while windows of it exist.
    for (auto& [handle, window] : State().windows)
        if (window.classKey == key) return FALSE;
    State().classes.erase(key);
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
    if (!rect) return FALSE;
    const RECT frame = FrameInsets(style, menu);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int, int,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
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
    // Borderless windows have no title bar; the page places every window at its corner.
    web_window_create(HandleNumber(handle), windowName ? windowName : "",
                      (style & WS_CAPTION) != WS_CAPTION, record.clientWidth, record.clientHeight);

    // NOTE: lParam carries no CREATESTRUCT: message parameters are 32 bits, as the viewer's
    // procedure expects them.
    if (!Send(handle, WM_NCCREATE, 0, 0)) {
        Send(handle, WM_NCDESTROY, 0, 0);
        ReleaseWindow(handle);
        return nullptr;
    }
    if (Send(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    Window* window = FindWindow(handle);
    if (!window) return nullptr;  // its procedure destroyed it
    Send(handle, WM_SIZE, SIZE_RESTORED, SizeLParam(window->clientWidth, window->clientHeight));
    return FindWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND handle) {
    Window* window = FindWindow(handle);
    if (!window || window->destroying) return FALSE;
    window->destroying = true;
    window->visible = false;
    web_window_show(HandleNumber(handle), 0);
    DeactivateWindow(handle);
    if (State().focusWindow == handle) FocusWindow(nullptr);
    Send(handle, WM_DESTROY, 0, 0);
    Send(handle, WM_NCDESTROY, 0, 0);
    ReleaseWindow(handle);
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
    ActivateWindow(handle);
    if ((window = FindWindow(handle)) && !window->shownBefore) {
        window->shownBefore = true;  // Win32 reports the size when first shown
        Send(handle, WM_SIZE, SIZE_RESTORED, SizeLParam(window->clientWidth, window->clientHeight));
    }
    return wasVisible;
}

BOOL SetForegroundWindow(HWND handle) {
    if (!FindWindow(handle)) return FALSE;
    ActivateWindow(handle);
    return TRUE;
}

HWND SetFocus(HWND handle) {
    const HWND previous = State().focusWindow;
    if (!handle) {
        FocusWindow(nullptr);
        return previous;
    }
    if (!FindWindow(handle)) return nullptr;
    ActivateWindow(handle);  // a top-level window is activated first
    FocusWindow(handle);
    return previous;
}

HWND GetFocus(void) { return State().focusWindow; }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // Win32 uses the low four bits of a system command internally. Closing is
            // the one command a page window offers: it cannot be minimised or maximised.
            if ((wParam & 0xFFF0) == kCloseCommand) Send(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & (1u << 29)))
                Send(window, WM_SYSCOMMAND, kCloseCommand, 0);
            return 0;
        default:
            return 0;
    }
}

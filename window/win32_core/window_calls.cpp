// The Win32 calls on classes and windows that need nothing of the platform: the class
// registry, the frame arithmetic, the focus query, the windows' own DCs and the default
// window procedure.
#include "window/win32_core/core.h"
#include "window/win32_core/frame_metrics.h"

using namespace win32_core;

namespace {

constexpr WPARAM kCloseCommand = 0xF060;  // SC_CLOSE: what Alt+F4 asks for

HINSTANCE ProgramOr(HINSTANCE instance) {
    // A null instance names the program, as it does on Windows NT.
    return instance ? instance : GetModuleHandleA(nullptr);
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpfnWndProc) return 0;
    LPCSTR name = windowClass->lpszClassName;
    if (!name || reinterpret_cast<uintptr_t>(name) <= 0xFFFF || FindClass(name)) return 0;
    CoreState& core = Core();
    WindowClass& entry = core.classes[ClassKey(name)];
    entry.name = name;
    entry.info = *windowClass;
    entry.info.lpszClassName = entry.name.c_str();
    entry.info.lpszMenuName = nullptr;  // not kept: no menus are offered
    entry.info.hInstance = ProgramOr(windowClass->hInstance);
    // A nonzero atom in Win32's range of class atoms; it names nothing here.
    return static_cast<ATOM>(0xC000 + core.classesRegistered++ % 0x4000);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    WindowClass* windowClass = FindClass(className);
    if (!windowClass || windowClass->info.hInstance != ProgramOr(instance)) return FALSE;
    std::string key = ClassKey(windowClass->name.c_str());
    // Win32 keeps a class while windows of it exist.
    for (auto& [handle, window] : Core().windows)
        if (window->classKey == key) return FALSE;
    Core().classes.erase(key);
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
    if (!rect) return FALSE;
    RECT frame = FrameInsets(style, menu);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

HWND GetFocus(void) { return Core().focusWindow; }

HDC GetDC(HWND handle) {
    // Only windows' own DCs are offered (CS_OWNDC), not the screen's.
    WindowRecord* window = FindRecord(handle);
    return window ? window->dc : nullptr;
}

int ReleaseDC(HWND handle, HDC dc) {
    // A private DC stays with its window; releasing it only confirms it.
    WindowRecord* window = FindRecord(handle);
    return window && window->dc == dc ? 1 : 0;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: return TRUE;
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_SYSCOMMAND:
            // Win32 uses the low four bits of a system command internally. Closing is
            // the one command offered: no layer has a system menu of its own, and
            // minimising and maximising come from the window manager where there is one.
            if ((wParam & 0xFFF0) == kCloseCommand) Send(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & (1u << 29)))
                Send(window, WM_SYSCOMMAND, kCloseCommand, 0);
            return 0;
        default: return 0;
    }
}

// Window classes and windows: creation and destruction with their messages, showing,
// activation and focus, and the default window procedure.
#include <cctype>

#include "window/sdl_layer.h"

namespace sdl_layer {
namespace {

constexpr WPARAM kCloseCommand = 0xF060;  // SC_CLOSE: what Alt+F4 asks for

WPARAM HandleParam(HWND window) {
    return static_cast<WPARAM>(reinterpret_cast<uintptr_t>(window));
}

std::string ClassKey(LPCSTR name) {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// A class by name; Win32 compares them without case. The layer gives out no atoms to
// name a class by, so an integer in place of a name finds none.
WindowClass* FindClass(LPCSTR name) {
    if (!name || reinterpret_cast<uintptr_t>(name) <= 0xFFFF) return nullptr;
    auto& classes = State().classes;
    auto it = classes.find(ClassKey(name));
    return it == classes.end() ? nullptr : &it->second;
}

HINSTANCE ProgramOr(HINSTANCE instance) {
    // A null instance names the program, as it does on Windows NT.
    return instance ? instance : GetModuleHandleA(nullptr);
}

// The native window, made with the layer's GL format when the display has one; without
// it the window still exists and ChoosePixelFormat reports that no format fits.
SDL_Window* CreateNativeWindow(LPCSTR title, int x, int y, SDL_Point client, Uint32 flags,
                               bool* glCapable) {
    SetLayerGlAttributes();
    SDL_Window* window = SDL_CreateWindow(title ? title : "", x, y, client.x, client.y,
                                          flags | SDL_WINDOW_OPENGL);
    *glCapable = window != nullptr;
    if (!window) window = SDL_CreateWindow(title ? title : "", x, y, client.x, client.y, flags);
    return window;
}

// Forgets a window whose destruction messages have been delivered.
void ReleaseWindow(HWND handle) {
    LayerState& state = State();
    Window* window = FindWindow(handle);
    if (!window) return;
    if (state.activeWindow == handle) state.activeWindow = nullptr;
    if (state.focusWindow == handle) state.focusWindow = nullptr;
    SDL_DestroyWindow(window->sdl);
    state.windows.erase(handle);
    DiscardMessagesOf(handle);
    UpdateScreenSaver();
}

void SendCurrentSize(HWND handle) {
    Window* window = FindWindow(handle);
    if (!window) return;
    if (window->sizeKind != SIZE_MINIMIZED)
        SDL_GetWindowSize(window->sdl, &window->clientWidth, &window->clientHeight);
    Send(handle, WM_SIZE, window->sizeKind, SizeLParam(window->clientWidth, window->clientHeight));
}

}  // namespace

void FocusWindow(HWND handle, Delivery how) {
    LayerState& state = State();
    HWND previous = state.focusWindow;
    if (previous == handle) return;
    state.focusWindow = handle;
    if (previous) Deliver(how, previous, WM_KILLFOCUS, HandleParam(handle), 0);
    if (handle) Deliver(how, handle, WM_SETFOCUS, HandleParam(previous), 0);
}

void ActivateWindow(HWND handle, Delivery how) {
    LayerState& state = State();
    if (state.activeWindow == handle) return;
    HWND previous = state.activeWindow;
    if (previous) DeactivateWindow(previous, how);
    Window* window = FindWindow(handle);
    if (!window) return;
    state.activeWindow = handle;
    bool minimized = window->sizeKind == SIZE_MINIMIZED;
    Deliver(how, handle, WM_ACTIVATE, ActivateWParam(WA_ACTIVE, minimized),
            static_cast<LPARAM>(HandleParam(previous)));
    // Activation gives the window the keyboard focus unless it is minimised.
    if (!minimized && state.activeWindow == handle) FocusWindow(handle, how);
    UpdateScreenSaver();
}

void DeactivateWindow(HWND handle, Delivery how) {
    LayerState& state = State();
    if (state.activeWindow != handle) return;
    state.activeWindow = nullptr;
    Window* window = FindWindow(handle);
    bool minimized = window && window->sizeKind == SIZE_MINIMIZED;
    Deliver(how, handle, WM_ACTIVATE, ActivateWParam(WA_INACTIVE, minimized), 0);
    if (state.focusWindow == handle) FocusWindow(nullptr, how);
    UpdateScreenSaver();
}


void SyncWindowSize(HWND handle, Delivery how) {
    Window* window = FindWindow(handle);
    if (!window) return;
    Uint32 flags = SDL_GetWindowFlags(window->sdl);
    WORD kind = (flags & SDL_WINDOW_MINIMIZED)   ? SIZE_MINIMIZED
                : (flags & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
    int width = 0, height = 0;  // a minimised window has no client area
    if (kind != SIZE_MINIMIZED) SDL_GetWindowSize(window->sdl, &width, &height);
    WORD before = window->sizeKind;
    if (kind == before && width == window->clientWidth && height == window->clientHeight) return;
    window->sizeKind = kind;
    window->clientWidth = width;
    window->clientHeight = height;
    Deliver(how, handle, WM_SIZE, kind, SizeLParam(width, height));

    LayerState& state = State();
    if (kind == SIZE_MINIMIZED && before != SIZE_MINIMIZED) {
        // NOTE: X11 may report the focus loss before the iconify, so the window can be
        // inactive already; Win32 tells a minimised window by WM_ACTIVATE's high word in
        // any case, and the viewer stops drawing on it.
        if (state.activeWindow == handle)
            DeactivateWindow(handle, how);
        else
            Deliver(how, handle, WM_ACTIVATE, ActivateWParam(WA_INACTIVE, true), 0);
    } else if (before == SIZE_MINIMIZED && kind != SIZE_MINIMIZED) {
        if (state.activeWindow == handle) {
            // Activated while still iconic: say again that it is active and restored.
            Deliver(how, handle, WM_ACTIVATE, ActivateWParam(WA_ACTIVE, false), 0);
            FocusWindow(handle, how);
        } else if (flags & SDL_WINDOW_INPUT_FOCUS) {
            ActivateWindow(handle, how);
        }
    }
    UpdateScreenSaver();
}

}  // namespace sdl_layer

using namespace sdl_layer;

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpfnWndProc) return 0;
    LPCSTR name = windowClass->lpszClassName;
    if (!name || reinterpret_cast<uintptr_t>(name) <= 0xFFFF || FindClass(name)) return 0;
    LayerState& state = State();
    WindowClass& entry = state.classes[ClassKey(name)];
    entry.name = name;
    entry.info = *windowClass;
    entry.info.lpszClassName = entry.name.c_str();
    entry.info.lpszMenuName = nullptr;  // not kept: no menus are offered
    entry.info.hInstance = ProgramOr(windowClass->hInstance);
    // A nonzero atom in Win32's range of class atoms; it names nothing here.
    return static_cast<ATOM>(0xC000 + state.classesRegistered++ % 0x4000);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    WindowClass* windowClass = FindClass(className);
    if (!windowClass || windowClass->info.hInstance != ProgramOr(instance)) return FALSE;
    std::string key = ClassKey(windowClass->name.c_str());
    // Win32 keeps a class while windows of it exist.
    for (auto& [handle, window] : State().windows)
        if (window.classKey == key) return FALSE;
    State().classes.erase(key);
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

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    WindowClass* windowClass = FindClass(className);
    if (!windowClass) return nullptr;
    if (parent && !FindWindow(parent)) return nullptr;
    if (!EnsureVideo()) return nullptr;

    SDL_Point client = ClientSizeOf(width, height, style, menu != nullptr);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (IsBorderless(style)) flags |= SDL_WINDOW_BORDERLESS;
    if (IsResizable(style)) flags |= SDL_WINDOW_RESIZABLE;
    // The position is the outer corner: the window manager puts its frame there (X11's
    // default gravity), and without one there is no frame.
    bool glCapable = false;
    SDL_Window* native = CreateNativeWindow(windowName, x, y, client, flags, &glCapable);
    if (!native) return nullptr;

    LayerState& state = State();
    Window record;
    record.handle = NewHandle<HWND>();
    record.dc = NewHandle<HDC>();
    record.sdl = native;
    record.sdlId = SDL_GetWindowID(native);
    record.proc = windowClass->info.lpfnWndProc;
    record.classKey = ClassKey(windowClass->name.c_str());
    record.style = style;
    record.glCapable = glCapable;
    record.clientWidth = client.x;
    record.clientHeight = client.y;
    HWND handle = record.handle;
    state.windows[handle] = record;
    ApplyDisplayMode(state.windows[handle]);

    // NOTE: lParam carries no CREATESTRUCT: message parameters are 32 bits here, as the
    // viewer's procedure expects them, and cannot hold a pointer on a 64-bit host.
    if (!Send(handle, WM_NCCREATE, 0, 0)) {
        Send(handle, WM_NCDESTROY, 0, 0);
        ReleaseWindow(handle);
        return nullptr;
    }
    if (Send(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!FindWindow(handle)) return nullptr;  // its procedure destroyed it
    Send(handle, WM_SIZE, SIZE_RESTORED, SizeLParam(client.x, client.y));
    return FindWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND handle) {
    Window* window = FindWindow(handle);
    if (!window || window->destroying) return FALSE;
    window->destroying = true;
    window->visible = false;
    DeactivateWindow(handle, Delivery::Send);
    if (State().focusWindow == handle) FocusWindow(nullptr, Delivery::Send);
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
    bool wasVisible = window->visible;
    if (!wasVisible) {
        Send(handle, WM_SHOWWINDOW, TRUE, 0);
        if (!(window = FindWindow(handle))) return FALSE;
        SDL_ShowWindow(window->sdl);
        window->visible = true;
    }
    // Showing activates, on the screen as well: raised and given the keyboard.
    SDL_RaiseWindow(window->sdl);
    SDL_SetWindowInputFocus(window->sdl);
    ActivateWindow(handle, Delivery::Send);
    if ((window = FindWindow(handle)) && !window->shownBefore) {
        window->shownBefore = true;
        SendCurrentSize(handle);  // Win32 reports the size when first shown
    }
    return wasVisible;
}

BOOL SetForegroundWindow(HWND handle) {
    Window* window = FindWindow(handle);
    if (!window) return FALSE;
    SDL_RaiseWindow(window->sdl);
    ActivateWindow(handle, Delivery::Send);
    return TRUE;
}

HWND SetFocus(HWND handle) {
    LayerState& state = State();
    HWND previous = state.focusWindow;
    if (!handle) {
        FocusWindow(nullptr, Delivery::Send);
        return previous;
    }
    Window* window = FindWindow(handle);
    if (!window) return nullptr;
    // NOTE: X11 refuses the focus for an unmapped window; SDL checks for that.
    SDL_SetWindowInputFocus(window->sdl);
    ActivateWindow(handle, Delivery::Send);  // a top-level window is activated first
    FocusWindow(handle, Delivery::Send);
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
            // the one command offered: the window has no system menu of ours, and
            // minimising and maximising come from the window manager.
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

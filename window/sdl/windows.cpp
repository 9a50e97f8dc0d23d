// Windows on SDL: creation and destruction with their messages, showing, activation
// and focus on the screen, and the size SDL reports.
#include "window/sdl/layer.h"

namespace sdl_layer {
namespace {

// The native window, made with the layer's GL format when the display has one; without
// it the window still exists and ChoosePixelFormat reports that no format fits.
SDL_Window* CreateNativeWindow(LPCSTR title, int x, int y, SDL_Point client, Uint32 flags,
                               bool* glCapable) {
    SetLayerGlAttributes();
    SDL_Window* window =
        SDL_CreateWindow(title ? title : "", x, y, client.x, client.y, flags | SDL_WINDOW_OPENGL);
    *glCapable = window != nullptr;
    if (!window) window = SDL_CreateWindow(title ? title : "", x, y, client.x, client.y, flags);
    return window;
}

void SendCurrentSize(HWND handle) {
    Window* window = FindWindow(handle);
    if (!window) return;
    if (window->sizeKind != SIZE_MINIMIZED)
        SDL_GetWindowSize(window->sdl, &window->clientWidth, &window->clientHeight);
    Send(handle, WM_SIZE, window->sizeKind, SizeLParam(window->clientWidth, window->clientHeight));
}

}  // namespace

void ActivateWithSaver(HWND handle, Delivery how) {
    win32_core::ActivateWindow(handle, how);
    UpdateScreenSaver();
}

void DeactivateWithSaver(HWND handle, Delivery how) {
    win32_core::DeactivateWindow(handle, how);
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

    CoreState& state = Core();
    if (kind == SIZE_MINIMIZED && before != SIZE_MINIMIZED) {
        // NOTE: X11 may report the focus loss before the iconify, so the window can be
        // inactive already; Win32 tells a minimised window by WM_ACTIVATE's high word in
        // any case, and the viewer stops drawing on it.
        if (state.activeWindow == handle)
            DeactivateWithSaver(handle, how);
        else
            Deliver(how, handle, WM_ACTIVATE, ActivateWParam(WA_INACTIVE, true), 0);
    } else if (before == SIZE_MINIMIZED && kind != SIZE_MINIMIZED) {
        if (state.activeWindow == handle) {
            // Activated while still iconic: say again that it is active and restored.
            Deliver(how, handle, WM_ACTIVATE, ActivateWParam(WA_ACTIVE, false), 0);
            FocusWindow(handle, how);
        } else if (flags & SDL_WINDOW_INPUT_FOCUS) {
            ActivateWithSaver(handle, how);
        }
    }
    UpdateScreenSaver();
}

}  // namespace sdl_layer

// Destroys the SDL window once the core has forgotten the window.
void win32_core::ReleaseNativeWindow(HWND handle) {
    using namespace sdl_layer;
    auto& windows = State().windows;
    auto it = windows.find(handle);
    if (it == windows.end()) return;
    SDL_DestroyWindow(it->second.sdl);
    windows.erase(it);
    UpdateScreenSaver();
}

using namespace sdl_layer;

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    const WindowClass* windowClass = FindClass(className);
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
    AddWindow(state.windows[handle]);
    ApplyDisplayMode(state.windows[handle]);

    return SendCreationMessages(handle);
}

BOOL DestroyWindow(HWND handle) {
    Window* window = FindWindow(handle);
    if (!window || window->destroying) return FALSE;
    window->destroying = true;
    window->visible = false;
    DeactivateWithSaver(handle, Delivery::Send);
    SendDestructionMessages(handle);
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
    ActivateWithSaver(handle, Delivery::Send);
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
    ActivateWithSaver(handle, Delivery::Send);
    return TRUE;
}

HWND SetFocus(HWND handle) {
    HWND previous = Core().focusWindow;
    if (!handle) {
        FocusWindow(nullptr, Delivery::Send);
        return previous;
    }
    Window* window = FindWindow(handle);
    if (!window) return nullptr;
    // NOTE: X11 refuses the focus for an unmapped window; SDL checks for that.
    SDL_SetWindowInputFocus(window->sdl);
    ActivateWithSaver(handle, Delivery::Send);  // a top-level window is activated first
    FocusWindow(handle, Delivery::Send);
    return previous;
}

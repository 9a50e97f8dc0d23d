// Windows on SDL: creation, the native steps of destroying, showing, raising and
// focusing (the core sends the messages), and the size SDL reports.
#include "window/sdl/layer.h"
#include "window/sdl/native_keys.h"
#include "window/sdl/wayland/connection.h"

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

void Raise(HWND handle) {
    if (Window* window = FindWindow(handle)) SDL_RaiseWindow(window->sdl);
}

void TakeKeyboard(HWND handle) {
    // NOTE: X11 refuses the focus for an unmapped window; SDL checks for that.
    if (Window* window = FindWindow(handle)) SDL_SetWindowInputFocus(window->sdl);
}

}  // namespace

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

// NOTE: XWayland emulates a mode switch for the program that asked, telling it that its
// fullscreen window has the mode's size while the compositor scales the window; a
// compositor that ignores the emulation (weston 10's desktop shell) leaves the window at
// the output's size, and its program drew the mode's size into a corner. Where the window
// SDL made fullscreen does not have the mode's size, the window's true size is posted
// again, after the WM_SIZE the first showing sends: it then comes after whatever the
// program set up for the mode, and the program can fill the output.
void TellModeNotTaken(Window& window) {
    const std::optional<SDL_DisplayMode>& mode = State().displayMode;
    if (!WantsFullscreen(window) || window.sizeKind == SIZE_MINIMIZED || !mode) return;
    if (window.clientWidth == mode->w && window.clientHeight == mode->h) return;
    Post(window.handle, WM_SIZE, window.sizeKind,
         SizeLParam(window.clientWidth, window.clientHeight));
}

}  // namespace sdl_layer

void win32_core::ShowNativeWindow(WindowRecord& record, bool shown) {
    auto& window = static_cast<sdl_layer::Window&>(record);
    if (!shown) {
        SDL_HideWindow(window.sdl);
        return;
    }
    // NOTE: at a low descriptor limit libwayland breaks the connection while the window
    // is made (in SDL_GL_CreateContext, whose first buffer it cannot pass on), and
    // SDL 2.26's showing then waits for the compositor's answer for ever.
    sdl_layer::EndOnWaylandError(sdl_layer::WaylandConnectionError(window.sdl));
    SDL_ShowWindow(window.sdl);
    // A fullscreen window has the display mode's size from now on.
    if (window.sizeKind != SIZE_MINIMIZED)
        SDL_GetWindowSize(window.sdl, &window.clientWidth, &window.clientHeight);
    sdl_layer::TellModeNotTaken(window);
}

// The screen saver follows activation: see UpdateScreenSaver.
const win32_core::ScreenSteps& win32_core::NativeScreenSteps() {
    static const ScreenSteps steps{sdl_layer::Raise, sdl_layer::TakeKeyboard,
                                   sdl_layer::UpdateScreenSaver};
    return steps;
}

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
    const WindowClass* windowClass = CreationClass(className, parent);
    if (!windowClass || !EnsureVideo()) return nullptr;

    SDL_Point client = ClientSizeOf(width, height, style, menu != nullptr);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (IsBorderless(style)) flags |= SDL_WINDOW_BORDERLESS;
    if (IsResizable(style)) flags |= SDL_WINDOW_RESIZABLE;
    // The position is the outer corner: the window manager puts its frame there (X11's
    // default gravity), and without one there is no frame.
    bool glCapable = false;
    SDL_Window* native = CreateNativeWindow(windowName, x, y, client, flags, &glCapable);
    if (!native) return nullptr;
    StartNativeKeys(native);  // before the window is shown and can have the keyboard

    const HWND handle = NewHandle<HWND>();
    Window& window = State().windows[handle];
    window.sdl = native;
    window.sdlId = SDL_GetWindowID(native);
    window.glCapable = glCapable;
    AddNewWindow(window, handle, *windowClass, style, client.x, client.y);
    ApplyDisplayMode(window);
    return SendCreationMessages(handle);
}

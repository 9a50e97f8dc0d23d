// The core of the SDL layer: its state and its reset, SDL's lazy start, handle lookup,
// message sending, and the module, stock icon, stock cursor and cursor-count operations.
#include <cstdio>

#include "window/sdl_layer.h"
#include "window/sdl_native_keys.h"

namespace sdl_layer {

LayerState& State() {
    static LayerState state;
    return state;
}

void ResetLayer() {
    LayerState& state = State();
    state.activeWindow = nullptr;
    UpdateScreenSaver();  // lets the saver start again
    for (auto& [handle, context] : state.contexts) SDL_GL_DeleteContext(context.gl);
    for (auto& [handle, window] : state.windows) SDL_DestroyWindow(window.sdl);
    // SDL's video stays up: started once, as in a run, it keeps its GL library loaded.
    bool videoReady = state.videoReady;
    state = LayerState{};
    state.videoReady = videoReady;
    if (videoReady) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // nothing of the last start
        ApplyCursor();
    }
}

bool EnsureVideo() {
    LayerState& state = State();
    if (state.videoReady) return true;
    // Ctrl+C and kill end the program at once, as they end a Windows program; SDL would
    // turn them into quit events nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // NOTE: SDL minimises a fullscreen window that loses the focus (to a message box,
    // say); a Win32 fullscreen window stays, and only the viewer decides what it does.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The layer holds the screen saver off itself, only while a window is active.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Without a display SDL would try its other ways and leave their errors on stderr.
    if (!MissingDisplay().empty()) {
        state.videoError = MissingDisplay();
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.videoError = SDL_GetError();
        return false;
    }
    // NOTE: SDL unloads libGL when its last GL window goes; a context deleted after
    // its window would then call into a closed library. Holding the library ourselves
    // keeps it loaded for the whole run.
    SDL_GL_LoadLibrary(nullptr);
    ReceiveNativeEvents();  // key state comes from the server's own key events
    state.videoReady = true;
    ApplyCursor();
    return true;
}

Window* FindWindow(HWND handle) {
    auto& windows = State().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
}

Window* FindWindowBySdlId(Uint32 id) {
    for (auto& [handle, window] : State().windows)
        if (window.sdlId == id) return &window;
    return nullptr;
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

void Deliver(Delivery how, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (how == Delivery::Send)
        Send(window, message, wParam, lParam);
    else
        Post(window, message, wParam, lParam);
}

void ApplyCursor() {
    if (State().videoReady) SDL_ShowCursor(State().cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace sdl_layer

using namespace sdl_layer;

namespace {

// The program's module and the two stock resources the viewer asks for: tokens that
// only need to be non-null and distinct. SDL's default cursor is the arrow.
char programModule;
char winLogoIcon;
char arrowCursor;

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // The program is the only module this layer knows.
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

int ShowCursor(BOOL show) {
    // Win32's display count: the cursor shows while it is 0 or more.
    State().cursorCount += show ? 1 : -1;
    ApplyCursor();
    return State().cursorCount;
}

// The core of the SDL layer: its state, SDL's lazy start, handle lookup, message sending,
// and the stock module, icon, cursor and cursor-count operations.
#include <cstdio>

#include "window/sdl_layer.h"

namespace sdl_layer {

LayerState& State() {
    static LayerState state;
    return state;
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // NOTE: SDL unloads libGL when its last GL window goes; a context deleted after
    // its window would then call into a closed library. Holding the library ourselves
    // keeps it loaded for the whole run.
    SDL_GL_LoadLibrary(nullptr);
    // The screen saver is held off only while one of our windows exists.
    SDL_EnableScreenSaver();
    state.videoReady = true;
    ApplyCursor();
    return true;
}

uintptr_t NextHandleValue() {
    // Small even numbers: they fit a 32-bit message parameter (WM_SETFOCUS carries a
    // window handle) and never collide with a real pointer.
    static uintptr_t next = 0x1000;
    next += 4;
    return next;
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

// The program's module and the stock resources: tokens that only need to be non-null
// and distinct.
char programModule;
constexpr uintptr_t kStockBase = 0x00010000;

bool IsStockId(LPCSTR name, WORD first, WORD last) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    return id >= first && id <= last;
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // The program is the only module this layer knows.
    if (moduleName) return nullptr;
    return reinterpret_cast<HMODULE>(&programModule);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    // Stock icons (IDI_APPLICATION .. IDI_WINLOGO) only: the program has no resources.
    if (instance || !IsStockId(iconName, 32512, 32517)) return nullptr;
    return reinterpret_cast<HICON>(kStockBase + reinterpret_cast<uintptr_t>(iconName));
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    // Stock cursors (IDC_ARROW .. IDC_HELP); SDL's default cursor is the arrow.
    if (instance || !IsStockId(cursorName, 32512, 32651)) return nullptr;
    return reinterpret_cast<HCURSOR>(kStockBase + reinterpret_cast<uintptr_t>(cursorName));
}

int ShowCursor(BOOL show) {
    // Win32's display count: the cursor shows while it is 0 or more.
    State().cursorCount += show ? 1 : -1;
    ApplyCursor();
    return State().cursorCount;
}

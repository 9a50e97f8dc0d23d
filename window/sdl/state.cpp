// The SDL layer's state and its reset, SDL's lazy start, the layer's view of the core's
// windows, and SDL's cursor.
#include <cstdio>

#include "window/sdl/layer.h"

namespace sdl_layer {

LayerState& State() {
    static LayerState state;
    return state;
}

void ResetLayer() {
    LayerState& state = State();
    Core().activeWindow = nullptr;
    UpdateScreenSaver();  // lets the saver start again
    for (auto& [handle, context] : state.contexts) SDL_GL_DeleteContext(context.gl);
    for (auto& [handle, window] : state.windows) SDL_DestroyWindow(window.sdl);
    // SDL's video stays up: started once, as in a run, it keeps its GL library loaded.
    const bool videoReady = state.videoReady;
    const bool glLibraryAsked = state.glLibraryAsked;
    state = LayerState{};
    win32_core::ResetCore();
    state.videoReady = videoReady;
    state.glLibraryAsked = glLibraryAsked;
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
    // NOTE: SDL 2.26 with libdecor 0.1.1 (which draws a Wayland window's frame where the
    // compositor draws none, as weston's desktop shell and GNOME) ends the program with
    // SIGSEGV in its next pump once a window was destroyed and another made, as every F1
    // does (measured on weston 10, with and without libdecor's cairo plugin). Without it
    // SDL takes the compositor's own frames where it offers them, else draws none.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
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
    // The GL library is loaded later (HoldGlLibrary): the start-up question needs none.
    state.videoReady = true;
    ApplyCursor();
    return true;
}

// Every window the core knows in this program is one of this layer's records.
Window* FindWindow(HWND handle) { return static_cast<Window*>(FindRecord(handle)); }

Window* FindWindowBySdlId(Uint32 id) {
    for (auto& [handle, window] : State().windows)
        if (window.sdlId == id) return &window;
    return nullptr;
}

Window* FindWindowByDc(HDC dc) { return static_cast<Window*>(FindRecordByDc(dc)); }

void ApplyCursor() { win32_core::ShowNativeCursor(Core().cursorCount >= 0); }

}  // namespace sdl_layer

void win32_core::ShowNativeCursor(bool shown) {
    if (sdl_layer::State().videoReady) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

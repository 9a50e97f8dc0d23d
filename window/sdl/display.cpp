// The display-mode switch.
//
// NOTE: Win32 switches the whole display for the calling program; SDL applies a display
// mode only to a fullscreen window. The accepted mode is therefore kept and given, as
// exclusive fullscreen, to every borderless popup window: the one that covers the screen.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "window/sdl/layer.h"
#include "window/sdl/x11/display_guard.h"

namespace sdl_layer {

bool WantsFullscreen(const Window& window) {
    return State().displayMode && (window.style & WS_POPUP) && IsBorderless(window.style);
}

namespace {

// NOTE: a Wayland client cannot set the output's mode. SDL 2.26 emulates one by scaling
// the window's picture to the output, which stretches a 4:3 mode on a wider output; the
// window covers the output at its own size instead, and TellModeNotTaken gives the
// program that size, so that its picture fills the output keeping its shape.
bool ModesAreEmulated() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "wayland") == 0;
}

}  // namespace

void ApplyDisplayMode(Window& window) {
    if (!WantsFullscreen(window)) return;
    // Takes effect when the window is shown, or at once on a shown window.
    if (ModesAreEmulated()) {
        SDL_SetWindowFullscreen(window.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowDisplayMode(window.sdl, &*State().displayMode);
    SDL_SetWindowFullscreen(window.sdl, SDL_WINDOW_FULLSCREEN);
}

}  // namespace sdl_layer

using namespace sdl_layer;

namespace {

void GiveDisplayBack() {
    LayerState& state = State();
    state.displayMode.reset();
    for (auto& [handle, window] : state.windows)
        if (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowFullscreen(window.sdl, 0);
    GiveDisplayModeBack();  // the desktop's own, where SDL would give what it found
}

}  // namespace

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    // Every switch is for this program only and ends with it: CDS_FULLSCREEN's meaning.
    if (!mode) {
        GiveDisplayBack();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!EnsureVideo()) return DISP_CHANGE_FAILED;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return DISP_CHANGE_FAILED;
    std::vector<DisplaySize> offered;
    for (int i = 0, count = SDL_GetNumDisplayModes(0); i < count; ++i) {
        SDL_DisplayMode offer;
        if (SDL_GetDisplayMode(0, i, &offer) == 0) offered.push_back({offer.w, offer.h});
    }
    LONG verdict =
        DisplayModeVerdict(*mode, offered, {desktop.w, desktop.h}, PixelBitsOf(desktop.format));
    if (verdict != DISP_CHANGE_SUCCESSFUL) return verdict;

    SDL_DisplayMode wanted = desktop;  // the screen's pixel format: its depth cannot change
    if (mode->dmFields & DM_PELSWIDTH) wanted.w = static_cast<int>(mode->dmPelsWidth);
    if (mode->dmFields & DM_PELSHEIGHT) wanted.h = static_cast<int>(mode->dmPelsHeight);
    wanted.refresh_rate = 0;
    wanted.driverdata = nullptr;
    if (!State().displayMode) GuardDisplayMode(std::getenv("DISPLAY"), wanted.w, wanted.h);
    State().displayMode = wanted;
    for (auto& [handle, window] : State().windows) ApplyDisplayMode(window);
    return DISP_CHANGE_SUCCESSFUL;
}

// What an X desktop says of itself that SDL does not pass on: its scale and its
// monitors. Kept apart so that only the x11/ files see Xlib's declarations.
#pragma once

#include <SDL.h>

#include <vector>

namespace sdl_layer {

struct X11Desktop {
    int dpi = 0;                     // Xft.dpi from the server's resources; 0 where unset
    std::vector<SDL_Rect> monitors;  // XRandR's monitors, the primary one first
    SDL_Point pointer{};
    bool pointerOnScreen = false;
};

// Reads the desktop of the X display DISPLAY names, as it is now (a box may come at
// any time, before the program has a window); false where it cannot be opened.
bool ReadX11Desktop(X11Desktop& desktop);

}  // namespace sdl_layer

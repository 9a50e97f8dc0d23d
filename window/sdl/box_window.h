// A message box as a window of the layer's own SDL connection, drawn by the layer with
// a TrueType font: nothing runs outside the viewer's process, so nothing of a box can
// outlive it, and the box is the same on X11 and Wayland.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "window/win32_core/boxes.h"

namespace sdl_layer {

struct BoxWindow {
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    SDL_Window* owner = nullptr;  // disabled while the box is open
    double scale = 1.0;           // the desktop's, 96 dpi being 1
    win32_core::BoxButtons buttons;
    win32_core::BoxState state;
    UINT icon = 0;  // the style's MB_ICON* bits
    std::vector<std::string> lines;
    SDL_Rect textArea{};
    SDL_Rect buttonRects[2]{};
    // The GL context current when the box opened: where SDL draws a window's surface
    // with a GL renderer of its own (Wayland), it is made current again after each draw.
    SDL_Window* glWindow = nullptr;
    SDL_GLContext glContext = nullptr;
};

// Lays the box out at the desktop's scale and shows it, focused, on its owner's monitor
// (over its owner) or the pointer's; false with SDL's reason in `error` when it cannot
// be shown. Without a font file it is drawn with the built-in font.
bool OpenBoxWindow(BoxWindow& box, const char* caption, const char* text, UINT type,
                   SDL_Window* owner, std::string& error);
void CloseBoxWindow(BoxWindow& box);

// Takes an SDL event that belongs to an open box (its keys, clicks, close request and
// exposure, and its owner's focus, which goes back to the box); false for every other
// event.
bool TakeBoxEvent(const SDL_Event& event);

// For tests without a user: called with each box once it is on screen.
extern void (*boxShown)(const BoxWindow& box);

}  // namespace sdl_layer

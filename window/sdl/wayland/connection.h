// Whether SDL's connection to a Wayland compositor still works. Kept apart so that only
// the wayland/ files see the client library's declarations.
#pragma once

#include <SDL.h>

namespace sdl_layer {

// The error that broke the connection of the compositor `window` is on (an errno
// value); 0 while it works, or where the window is not on Wayland.
int WaylandConnectionError(SDL_Window* window);

// Ends the process with 1 and a line on stderr when `error` (an errno value the
// connection broke with) is not 0, as Xlib ends it on a lost X connection: SDL 2.26 goes
// on using a broken connection, and some of its calls then wait for ever.
void EndOnWaylandError(int error);

// Whether a window on Wayland has the file descriptors its first drawing needs.
//
// NOTE: SDL draws a window's surface there through EGL, and Mesa's software path
// passes each buffer to the compositor as a file; with no descriptor left for one it
// crashes (seen at `ulimit -n 6` in 4 runs of 8), so a box is not drawn then.
bool WaylandCanDraw(SDL_Window* window);

}  // namespace sdl_layer

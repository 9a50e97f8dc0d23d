// The compositor's own key events on Wayland, on a keyboard of the layer's own. Kept
// apart so that only one file of the layer sees Wayland's declarations.
#pragma once

#include <SDL.h>

namespace sdl_layer {

// Starts listening on the Wayland connection `window` was made on, once; nothing when
// SDL's video is not Wayland.
void ListenToWaylandKeys(SDL_Window* window);

// True once the layer listens: SDL's key events are then paired with the queue.
bool WaylandKeysListening();

// Queues in the key tracker the compositor's events SDL has read; after SDL_PumpEvents.
void TakeWaylandKeys();

// Ends the process, as Xlib does for X, once the compositor has closed the connection.
void EndIfWaylandLost();

}  // namespace sdl_layer

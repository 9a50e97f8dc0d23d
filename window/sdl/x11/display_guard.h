// Gives the screen back its own mode however the program ends.
//
// NOTE: a mode set through XRandR stays after the client that set it has gone, and SDL
// gives it back only when the program ends through SDL_Quit. Win32 gives a
// CDS_FULLSCREEN mode back when its process ends, however it ends: killed, its display
// connection lost. A guard process holds the screen's own mode and sets it again when
// the program's end of a socket closes.
#pragma once

namespace sdl_layer {

// Forks the guard. Called first in main(), while the process has one thread and no X
// connection: the guard must hold nothing of the program's, or the server would not see
// the program's connection close. Without a guard (no fork at the process limit, say)
// the calls below do nothing but say so.
void StartDisplayGuard();

// Before a switch to width x height: the guard notes the desktop's own mode of every
// screen of `display`. Returns once it has, or after a short time without an answer.
// When no guard can give the mode back for this switch (none started, it cannot open the
// display, it did not answer) standard error says so; the switch goes on all the same,
// and the program's own ends give the mode back.
void GuardDisplayMode(const char* display, int width, int height);

// When the program gives the mode back: the guard sets what it noted, and forgets it.
// Returns once it has, or after the same short time.
void GiveDisplayModeBack();

}  // namespace sdl_layer

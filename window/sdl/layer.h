// Our own Win32 over SDL2, on X11 or Wayland, beside the core (window/win32_core/core.h).
// This header is internal to the layer: the records behind our Win32 handles and the
// helpers the layer's files share. Nothing outside window/sdl/ and the layer's own tests
// includes it.
//
// What the layer gives, and where:
//   native_windows.cpp  CreateWindowExA (a hidden SDL window with the one GL format), the
//                    native steps of showing, hiding, raising and focusing, and the
//                    sizes and minimising SDL reports (WM_SIZE, WM_ACTIVATE)
//   gl.cpp           the one pixel format (index 1) as SDL's GL attributes, the GL
//                    library held for the run, wglCreateContext, wglMakeCurrent,
//                    wglDeleteContext, SwapBuffers
//   display.cpp      ChangeDisplaySettingsA (CDS_FULLSCREEN: for this program only, as
//                    exclusive fullscreen of the window that covers the screen)
//   messages.cpp     SDL's events as queued messages (keys, activation, sizes, close
//                    requests), stamped with SDL's time and cursor
//   native_keys.cpp  the window system's own key source, chosen with the first window
//                    (x11/, wayland/, or none: SDL's key events as they are)
//   key_tracker.cpp  which of SDL's key events become messages, by the source's events
//   keys.cpp         SDL's keys as scan codes, virtual-key codes and key messages
//   boxes.cpp        MessageBoxA (MB_OK and MB_YESNO, in the core's modal loop; on
//                    standard error when no box can be shown)
//   box_window.cpp   the box as a window of the layer's own at the desktop's scale, on
//                    its owner's or the pointer's monitor, drawn with SDL2_ttf in the
//                    sans face fontconfig finds (DejaVu Sans first), and its keys,
//                    clicks, close and its owner's focus
//   builtin_font.cpp the bitmap font of the boxes where no font file opens
//   rules.cpp        window frames and flags, pixel bits, the display-mode verdict
//   screen_saver.cpp the screen saver held off while one of our windows is active: the
//                    X server's (x11/), else by SDL's own means
//   state.cpp        the layer's state and its reset, SDL's start on first need, SDL's
//                    cursor
//   main.cpp         main, which starts the display guard and calls WinMain
// and in x11/, what speaks to the X server itself (Xlib, XRandR, the screen-saver
// extension) where SDL alone falls short:
//   desktop.cpp        the desktop's scale (Xft.dpi) and XRandR's monitors, for the boxes
//   display_check.cpp  whether the display DISPLAY names can be reached, asked before
//                      SDL tries; the first box that cannot be shown says why not
//   display_guard.cpp  a guard process that gives the screen its own mode back however
//                      the program ends
//   screen_saver.cpp   the server's own screen saver, suspended and resumed
//   native_keys.cpp    the server's own key events, through SDL's window-system events
// and in wayland/, what speaks to a Wayland compositor itself (its client library):
//   native_keys.cpp    the compositor's key events, on a keyboard of the layer's own,
//                      and the end of the process when the compositor is gone
//   key_queue.cpp      those key events waiting for SDL's, and the pairing of the two
//   connection.cpp     whether a box can be drawn: descriptors left, the connection whole;
//                      the end of the process on a broken connection
// keys.cpp, key_tracker.cpp, wayland/key_queue.cpp and rules.cpp need no display, and
// are tested without one.
//
// What it leaves out, beside what platform.h lists: minimising and maximising come from
// the window manager only; a colour depth is accepted, not switched (an X screen's is
// fixed); the window's position is the outer corner, where the window manager puts its
// frame.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "window/platform.h"
#include "window/sdl/key_tracker.h"
#include "window/sdl/native_keys.h"
#include "window/sdl/rules.h"
#include "window/win32_core/core.h"

namespace sdl_layer {

struct BoxWindow;

// The core's records and functions are the layer's own; the layer's Window and FindWindow
// are the core's with the SDL part added.
using namespace win32_core;

// A window as Win32 keeps it, with its SDL window.
struct Window : WindowRecord {
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    bool glCapable = false;  // the native window was made with the layer's GL format
};

struct Context {
    SDL_GLContext gl = nullptr;
};

// What the layer holds beside the core's state, in one record.
struct LayerState {
    std::map<HWND, Window> windows;  // the records, owned here, found through the core
    std::map<HGLRC, Context> contexts;
    std::vector<BoxWindow*> boxes;                // the open message boxes, innermost last
    const NativeKeySource* nativeKeys = nullptr;  // chosen with the first window
    KeyTracker keys;  // which of SDL's key events came from the window system
    std::optional<SDL_DisplayMode> displayMode;  // kept by ChangeDisplaySettingsA
    bool videoReady = false;
    bool glLibraryAsked = false;                // HoldGlLibrary has loaded it (or tried)
    std::string videoError;                     // SDL's own words when its video could not start
    void* screenSaverDisplay = nullptr;         // the X connection holding the saver off, if any
    bool screenSaverBySdl = false;              // SDL's own means hold it off
    std::optional<std::string> missingDisplay;  // asked once: see MissingDisplay()
    bool missingDisplaySaid = false;
};

LayerState& State();

// Destroys every window and context and forgets all state: the layer as at process
// start, but for SDL's video, which stays started. For tests, which run many starts in
// one process.
void ResetLayer();

// Initialises SDL's video on first need; false when no display can be used, with SDL's
// reason kept in videoError.
bool EnsureVideo();

Window* FindWindow(HWND handle);
Window* FindWindowBySdlId(Uint32 id);
Window* FindWindowByDc(HDC dc);

// The screen saver is held off exactly while one of our windows is active and not
// minimised: Win32 asks only the active window whether it may start. The core calls it
// whenever the active window changes.
void UpdateScreenSaver();

// The X server's own saver, suspended on the connection `window` was made on; gives
// that connection, or null when the window is not on X or the server has no saver
// extension (XWayland). LetXScreenSaverStart resumes it.
void* HoldOffXScreenSaver(SDL_Window* window);
void LetXScreenSaverStart(void* connection);

// Why no X display can be reached ("" when one can, or another window system is named),
// asked once; the first box that cannot be shown says it.
const std::string& MissingDisplay();

// Brings the window's WM_SIZE state up to date with its SDL window, reporting a change.
void SyncWindowSize(HWND window, Delivery how);

// Converts every pending SDL event into queued messages.
void PumpSdlEvents();

// Sets SDL's GL attributes to the layer's one pixel format before a window is made, with
// the GL library held first.
void SetLayerGlAttributes();

// Loads the GL library for the rest of the run, once SDL's video has started: true when
// this call did (it takes tens of milliseconds), false when it was done before.
bool HoldGlLibrary();

// Exclusive fullscreen at the kept display mode, for the windows that cover the screen.
bool WantsFullscreen(const Window& window);
void ApplyDisplayMode(Window& window);
// After a fullscreen window is shown: posts its true size when it is not the mode's.
void TellModeNotTaken(Window& window);

// Shows or hides SDL's cursor by the Win32 display count.
void ApplyCursor();

}  // namespace sdl_layer

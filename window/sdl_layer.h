// Internal to the SDL layer: the records behind our Win32 handles and the helpers the
// layer's files share. Nothing outside window/sdl_*.cpp and the layer's own tests
// includes this.
#pragma once

#include <SDL.h>

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "window/platform.h"
#include "window/sdl_key_tracker.h"
#include "window/sdl_rules.h"

namespace sdl_layer {

struct WindowClass {
    std::string name;
    WNDCLASSA info;  // info.lpszClassName points at `name`
};

struct Window {
    HWND handle = nullptr;
    HDC dc = nullptr;  // the private DC, one per window
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    WNDPROC proc = nullptr;
    std::string classKey;  // the key of its class in LayerState::classes
    DWORD style = 0;
    bool glCapable = false;  // the native window was made with the layer's GL format
    bool pixelFormatSet = false;
    bool visible = false;
    bool shownBefore = false;
    bool destroying = false;
    int ownedBoxes = 0;  // open message boxes it owns: disabled while any is
    WORD sizeKind = SIZE_RESTORED;
    int clientWidth = 0;
    int clientHeight = 0;
};

struct Context {
    SDL_GLContext gl = nullptr;
};

// Everything the layer holds, in one record: what Win32 keeps for a process.
struct LayerState {
    std::map<std::string, WindowClass> classes;  // keyed by lower-case name
    int classesRegistered = 0;                     // gives each registration its atom
    std::map<HWND, Window> windows;
    std::map<HGLRC, Context> contexts;
    std::deque<MSG> queue;  // posted messages and SDL's events, in order
    KeyTracker keys;        // which of SDL's key events came from the server
    bool quitPosted = false;
    int quitCode = 0;
    // Handles are numbers from this one counter: small even numbers that fit a 32-bit
    // message parameter (WM_SETFOCUS carries a window handle) and are never reused.
    uintptr_t lastHandle = 0x1000;
    HWND activeWindow = nullptr;
    HWND focusWindow = nullptr;
    std::optional<SDL_DisplayMode> displayMode;  // kept by ChangeDisplaySettingsA
    int cursorCount = 0;
    bool videoReady = false;
    std::string videoError;  // SDL's own words when its video could not start
    void* screenSaverDisplay = nullptr;  // the X connection holding the saver off, if any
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

// A stale handle of any kind names nothing: each new one comes from the one counter.
template <typename Handle>
Handle NewHandle() {
    return reinterpret_cast<Handle>(State().lastHandle += 4);
}

Window* FindWindow(HWND handle);
Window* FindWindowBySdlId(Uint32 id);
Window* FindWindowByDc(HDC dc);

// Calls the window's procedure at once, as Win32's SendMessage does; 0 for a handle
// that names no window.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts a message at the end of the queue PeekMessageA takes from.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// How activation and size messages reach the window procedure: at once while a Win32
// call runs (Send), or through the queue for what SDL reports (Post).
enum class Delivery { Send, Post };
void Deliver(Delivery how, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Activation and focus, with the messages Win32 sends for them.
void ActivateWindow(HWND window, Delivery how);
void DeactivateWindow(HWND window, Delivery how);
// Gives the keyboard focus to a window of ours or to none.
void FocusWindow(HWND window, Delivery how);

// The screen saver is held off exactly while one of our windows is active and not
// minimised: Win32 asks only the active window whether it may start.
void UpdateScreenSaver();

// Why no X display can be reached ("" when one can, or another window system is named),
// asked once; the first box that cannot be shown says it.
const std::string& MissingDisplay();

// Brings the window's WM_SIZE state up to date with its SDL window, reporting a change.
void SyncWindowSize(HWND window, Delivery how);

// Converts every pending SDL event into queued messages.
void PumpSdlEvents();

// Removes queued messages of a window that is gone.
void DiscardMessagesOf(HWND window);

// Takes the next queued message (WM_QUIT's flag excluded); false when none is queued.
bool TakeQueuedMessage(MSG* msg);

// Sets SDL's GL attributes to the layer's one pixel format before a window is made,
// and tells what a window made with them offers.
void SetLayerGlAttributes();
LayerPixelFormat PixelFormatOf(const Window& window);

// Exclusive fullscreen at the kept display mode, for the windows that cover the screen.
bool WantsFullscreen(const Window& window);
void ApplyDisplayMode(Window& window);

// Shows or hides SDL's cursor by the Win32 display count.
void ApplyCursor();

// Shows a message box and gives the pressed button's id, as SDL_ShowMessageBox does (and
// is, but for tests without a display, which answer the box themselves). Called on the
// box's own thread while the modal loop runs.
extern int (*presentMessageBox)(const SDL_MessageBoxData* data, int* button);

}  // namespace sdl_layer

// Which key messages reach our windows: decided by the key events the X server really
// delivered to them, translated by SDL. Pure bookkeeping: no display needed.
//
// NOTE: SDL 2.26 resets its keyboard when a window loses the keyboard focus (another
// window focused, minimised, destroyed, a message box): it reports a key-up for every key
// it counts as held, and drops the real release that comes later. Win32 sends a window
// no key-up on focus loss and the real one when it comes. So the layer takes a key
// message only from an SDL key event that follows a native key event of the same
// direction, and makes the key-up itself for a native release SDL did not report.
#pragma once

#include <SDL_events.h>

#include <array>
#include <optional>
#include <vector>

#include "window/sdl/keys.h"

namespace sdl_layer {

// A key event the X server delivered to one of our windows.
struct NativeKey {
    bool press;
    unsigned keycode;    // the server's keycode, 8..255
    unsigned long time;  // the server's time stamp
    HWND window;
};

struct RoutedKey {
    HWND window;
    KeyMessage key;
};

struct KeyTracker {
    // The native event whose SDL event has not come yet.
    std::optional<NativeKey> pending;
    // Keys whose last native event at our windows was a press.
    std::array<bool, 256> down{};
    // The key-down message each keycode made last, to make its key-up from.
    std::array<KeyMessage, 256> lastDown{};
};

// In the order SDL reports them: a native key event (SDL's window-system event), the
// SDL key event that may follow it, and Flush for every other event and at the end of
// each batch of events. Each appends the key messages it decides on to `out`.
void TrackNativeKey(KeyTracker& tracker, const NativeKey& key, std::vector<RoutedKey>& out);
void TrackSdlKey(KeyTracker& tracker, const SDL_KeyboardEvent& event, std::vector<RoutedKey>& out);
void FlushKeys(KeyTracker& tracker, std::vector<RoutedKey>& out);

}  // namespace sdl_layer

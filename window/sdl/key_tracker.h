// Which key messages reach our windows: decided by the key events the X server really
// delivered to them, translated by SDL. Pure bookkeeping: no display needed.
//
// NOTE: SDL 2.26 resets its keyboard when a window loses the keyboard focus (another
// window focused, minimised, destroyed, a message box): it reports a key-up for every key
// it counts as held, and drops the real release that comes later. Win32 sends a window
// no key-up on focus loss and the real one when it comes. So the layer takes a key
// message only from an SDL key event that follows a native key event of the same
// direction, and makes the key-up itself for a native release SDL did not report.
//
// NOTE: on Wayland SDL hands over no window-system events. The compositor's key events
// come to a keyboard of the layer's own on SDL's connection, on a queue of their own:
// read with SDL's, in the same order, but not between them. The layer queues them
// and pairs each SDL key event with the next native one (the Queue functions below).
// SDL 2.26 on Wayland (weston 10) resets its keyboard before it reports the focus
// lost, as on X11, reports nothing for keys held when a window gains the focus, and
// repeats a held key itself (a repeated key-down, no native event).
#pragma once

#include <SDL_events.h>

#include <array>
#include <deque>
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

// A native event on Wayland's queue: a key, or the keyboard leaving a surface of ours.
struct QueuedNative {
    NativeKey key;
    bool focusLeft;
};

struct KeyTracker {
    // The native event whose SDL event has not come yet.
    std::optional<NativeKey> pending;
    // Keys whose last native event at our windows was a press.
    std::array<bool, 256> down{};
    // The key-down message each keycode made last, to make its key-up from.
    std::array<KeyMessage, 256> lastDown{};
    // Wayland: the compositor's events not yet paired, in the order they came; the
    // keycode each SDL scancode came from last, and the window each key went to.
    std::deque<QueuedNative> queued;
    std::array<unsigned, SDL_NUM_SCANCODES> keycodeOf{};
    std::array<HWND, 256> downWindow{};
};

// In the order SDL reports them: a native key event (SDL's window-system event), the
// SDL key event that may follow it, and Flush for every other event and at the end of
// each batch of events. Each appends the key messages it decides on to `out`.
void TrackNativeKey(KeyTracker& tracker, const NativeKey& key, std::vector<RoutedKey>& out);
void TrackSdlKey(KeyTracker& tracker, const SDL_KeyboardEvent& event, std::vector<RoutedKey>& out);
void FlushKeys(KeyTracker& tracker, std::vector<RoutedKey>& out);

// Wayland: the compositor's events are queued as they are read; SDL's events are then
// tracked in their order (QueuedSdlKey for a key event, QueuedOther for any other),
// and FlushQueued ends each batch: what is left of the queue has no SDL event coming.
void QueueNativeKey(KeyTracker& tracker, const NativeKey& key);
void QueueFocusLeft(KeyTracker& tracker);
void TrackQueuedSdlKey(KeyTracker& tracker, const SDL_KeyboardEvent& event,
                       std::vector<RoutedKey>& out);
void TrackQueuedOther(KeyTracker& tracker, std::vector<RoutedKey>& out);
void FlushQueued(KeyTracker& tracker, std::vector<RoutedKey>& out);

}  // namespace sdl_layer

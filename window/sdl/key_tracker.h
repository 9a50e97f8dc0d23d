// Which of SDL's key events become messages, and for which window: decided by the key
// events the window system itself delivered (a native key source: native_keys.h). Pure
// bookkeeping: no display needed.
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

#include "window/platform.h"

namespace sdl_layer {

// A key event the window system delivered to one of our windows.
struct NativeKey {
    bool press;
    unsigned keycode;    // the window system's keycode, numbered as X does: 8..255
    unsigned long time;  // its time stamp
    HWND window;
    UINT letter = 0;  // 'A'..'Z': the letter the key types in the layout in use; 0: SDL's
};

// An SDL key event let through, to become its message as it stands (keys.h): `repeat`
// says whether the key was down before, as the window system told it, since SDL's own
// flag starts again after each of its resets. A release SDL dropped is made from the
// key's last press.
struct PassedKey {
    HWND window;
    SDL_KeyboardEvent event;
    UINT letter;  // as NativeKey's
};

using PassedKeys = std::vector<PassedKey>;

struct KeyTracker {
    // The native event whose SDL event has not come yet.
    std::optional<NativeKey> pending;
    // Keys whose last native event at our windows was a press.
    std::array<bool, 256> down{};
    // The press each keycode let through last, to make its release from.
    std::array<PassedKey, 256> lastPress{};
};

// In the order SDL reports them: a native key event, the SDL key event that may follow
// it, and Flush for every other event and at the end of each batch of events. Each
// appends the key events it lets through to `out`.
void TrackNativeKey(KeyTracker& tracker, const NativeKey& key, PassedKeys& out);
void TrackSdlKey(KeyTracker& tracker, const SDL_KeyboardEvent& event, PassedKeys& out);
void FlushKeys(KeyTracker& tracker, PassedKeys& out);

// The last press of the held key SDL names `scancode`; null when no such key is down.
const PassedKey* HeldKeyOf(const KeyTracker& tracker, SDL_Scancode scancode);

}  // namespace sdl_layer

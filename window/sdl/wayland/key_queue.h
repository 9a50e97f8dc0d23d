// The compositor's key events waiting for SDL's, and the pairing of the two. Pure
// bookkeeping over the key tracker: no display needed.
//
// NOTE: on Wayland SDL hands over no window-system events. The compositor's key events
// come to a keyboard of the layer's own on SDL's connection, on a queue of their own:
// read with SDL's, in the same order, but not between them. So each SDL key event is
// paired with the next native one waiting. SDL 2.26 on Wayland (weston 10) resets its
// keyboard before it reports the focus lost, as on X11, reports nothing for keys held
// when a window gains the focus, and repeats a held key itself (a repeated key-down,
// no native event).
#pragma once

#include <deque>

#include "window/sdl/key_tracker.h"

namespace sdl_layer {

// A native event waiting: a key, or the keyboard leaving a surface of ours.
struct QueuedNative {
    NativeKey key;
    bool focusLeft;
};

struct KeyQueue {
    std::deque<QueuedNative> waiting;  // in the order the compositor sent them
};

// The compositor's events, queued as they are read.
void QueueNativeKey(KeyQueue& queue, const NativeKey& key);
void QueueFocusLeft(KeyQueue& queue);

// SDL's events in their order: a key event, any other event, and the end of each
// batch, where what is left waiting has no SDL event coming. Each appends the key
// events it lets through to `out`.
void TrackQueuedSdlKey(KeyQueue& queue, KeyTracker& tracker, const SDL_KeyboardEvent& event,
                       PassedKeys& out);
void TrackQueuedOther(KeyQueue& queue, KeyTracker& tracker, PassedKeys& out);
void FlushQueued(KeyQueue& queue, KeyTracker& tracker, PassedKeys& out);

}  // namespace sdl_layer

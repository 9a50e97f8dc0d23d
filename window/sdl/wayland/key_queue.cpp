#include "window/sdl/wayland/key_queue.h"

namespace sdl_layer {
namespace {

// SDL's own repeat of a held key: a repeat as Win32 makes it, for a key we count down.
void TrackClientRepeat(const KeyTracker& tracker, const SDL_KeyboardEvent& event, PassedKeys& out) {
    const PassedKey* held = HeldKeyOf(tracker, event.keysym.scancode);
    if (!held) return;
    PassedKey repeat{held->window, event, held->letter};
    repeat.event.repeat = 1;
    out.push_back(repeat);
}

}  // namespace

void QueueNativeKey(KeyQueue& queue, const NativeKey& key) {
    queue.waiting.push_back({key, false});
}

void QueueFocusLeft(KeyQueue& queue) { queue.waiting.push_back({NativeKey{}, true}); }

void TrackQueuedSdlKey(KeyQueue& queue, KeyTracker& tracker, const SDL_KeyboardEvent& event,
                       PassedKeys& out) {
    bool press = event.type == SDL_KEYDOWN;
    if (press && event.repeat) {
        TrackClientRepeat(tracker, event, out);
        return;
    }
    // Native events SDL did not report come first: a release it dropped is made, a
    // press it dropped makes nothing.
    auto& waiting = queue.waiting;
    while (!waiting.empty() && !waiting.front().focusLeft) {
        NativeKey key = waiting.front().key;
        waiting.pop_front();
        TrackNativeKey(tracker, key, out);
        if (key.press == press) {
            TrackSdlKey(tracker, event, out);
            return;
        }
    }
    // None left before the focus left: SDL's keyboard reset, which reaches nobody.
    FlushKeys(tracker, out);
}

void TrackQueuedOther(KeyQueue& queue, KeyTracker& tracker, PassedKeys& out) {
    FlushKeys(tracker, out);
    auto& waiting = queue.waiting;
    while (!waiting.empty() && waiting.front().focusLeft) waiting.pop_front();
}

void FlushQueued(KeyQueue& queue, KeyTracker& tracker, PassedKeys& out) {
    FlushKeys(tracker, out);
    for (const QueuedNative& native : queue.waiting)
        if (!native.focusLeft) TrackNativeKey(tracker, native.key, out);
    queue.waiting.clear();
    FlushKeys(tracker, out);
}

}  // namespace sdl_layer

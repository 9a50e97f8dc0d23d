#include "window/sdl/key_tracker.h"

namespace sdl_layer {

void TrackNativeKey(KeyTracker& tracker, const NativeKey& key, PassedKeys& out) {
    const std::optional<NativeKey>& pending = tracker.pending;
    // NOTE: without the server's detectable auto-repeat, X repeats a held key as a
    // release and a press with one time stamp; Win32 sends only the repeated key-down.
    bool repeatPair = key.press && pending && !pending->press && pending->keycode == key.keycode &&
                      pending->time == key.time;
    if (repeatPair)
        tracker.pending.reset();
    else
        FlushKeys(tracker, out);
    if (key.keycode < tracker.down.size()) tracker.pending = key;
}

void TrackSdlKey(KeyTracker& tracker, const SDL_KeyboardEvent& event, PassedKeys& out) {
    bool press = event.type == SDL_KEYDOWN;
    std::optional<NativeKey> native = tracker.pending;
    // One SDL didn't see come from the server: its keyboard reset, or the keys it says
    // are down when a window gains the focus.
    if (!native || native->press != press) return;
    tracker.pending.reset();
    bool& down = tracker.down[native->keycode];
    PassedKey passed{native->window, event, native->letter};
    passed.event.repeat = press && down;
    if (press) tracker.lastPress[native->keycode] = passed;
    out.push_back(passed);
    down = press;
}

void FlushKeys(KeyTracker& tracker, PassedKeys& out) {
    std::optional<NativeKey> native = tracker.pending;
    tracker.pending.reset();
    // A press SDL did not report makes nothing; a release it dropped is made here.
    if (!native || native->press) return;
    bool& down = tracker.down[native->keycode];
    if (down) {
        PassedKey release = tracker.lastPress[native->keycode];
        release.window = native->window;
        release.event.type = SDL_KEYUP;
        release.event.state = SDL_RELEASED;
        release.event.repeat = 0;
        out.push_back(release);
    }
    down = false;
}

const PassedKey* HeldKeyOf(const KeyTracker& tracker, SDL_Scancode scancode) {
    for (size_t keycode = 0; keycode < tracker.down.size(); ++keycode) {
        const PassedKey& press = tracker.lastPress[keycode];
        if (tracker.down[keycode] && press.event.type == SDL_KEYDOWN &&
            press.event.keysym.scancode == scancode)
            return &press;
    }
    return nullptr;
}

}  // namespace sdl_layer

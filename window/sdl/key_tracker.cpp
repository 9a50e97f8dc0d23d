#include "window/sdl/key_tracker.h"

namespace sdl_layer {
namespace {

constexpr uint32_t kPreviousState = 1u << 30;
constexpr uint32_t kTransition = 1u << 31;

bool IsDownMessage(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

// The key-up of a key-down message: its up message, with the previous-state and
// transition bits set.
KeyMessage KeyUpOf(const KeyMessage& down) {
    UINT message = down.message == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP;
    uint32_t lParam = static_cast<uint32_t>(down.lParam) | kPreviousState | kTransition;
    return {message, down.wParam, static_cast<LPARAM>(lParam)};
}

}  // namespace

void TrackNativeKey(KeyTracker& tracker, const NativeKey& key, std::vector<RoutedKey>& out) {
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

void TrackSdlKey(KeyTracker& tracker, const SDL_KeyboardEvent& event, std::vector<RoutedKey>& out) {
    bool press = event.type == SDL_KEYDOWN;
    std::optional<NativeKey> native = tracker.pending;
    // One SDL didn't see come from the server: its keyboard reset, or the keys it says
    // are down when a window gains the focus.
    if (!native || native->press != press) return;
    tracker.pending.reset();
    KeyMessage key = KeyMessageOf(event);
    bool& down = tracker.down[native->keycode];
    if (key.message != 0) {
        // Bit 30 tells whether the key was down before, as the server told it to us:
        // SDL's own repeat flag starts again after each of its resets.
        uint32_t lParam = static_cast<uint32_t>(key.lParam) & ~kPreviousState;
        if (!press || down) lParam |= kPreviousState;
        key.lParam = static_cast<LPARAM>(lParam);
        if (press) {
            tracker.lastDown[native->keycode] = key;
            tracker.downWindow[native->keycode] = native->window;
            if (event.keysym.scancode < SDL_NUM_SCANCODES)
                tracker.keycodeOf[event.keysym.scancode] = native->keycode;
        }
        out.push_back({native->window, key});
    }
    down = press;
}

void FlushKeys(KeyTracker& tracker, std::vector<RoutedKey>& out) {
    std::optional<NativeKey> native = tracker.pending;
    tracker.pending.reset();
    // A press SDL did not report makes nothing; a release it dropped is made here.
    if (!native || native->press) return;
    bool& down = tracker.down[native->keycode];
    const KeyMessage& lastDown = tracker.lastDown[native->keycode];
    if (down && IsDownMessage(lastDown.message)) out.push_back({native->window, KeyUpOf(lastDown)});
    down = false;
}

void QueueNativeKey(KeyTracker& tracker, const NativeKey& key) {
    tracker.queued.push_back({key, false});
}

void QueueFocusLeft(KeyTracker& tracker) { tracker.queued.push_back({NativeKey{}, true}); }

namespace {

// SDL's own repeat of a held key: a repeat as Win32 makes it, for a key we count down.
void TrackClientRepeat(KeyTracker& tracker, const SDL_KeyboardEvent& event,
                       std::vector<RoutedKey>& out) {
    if (event.keysym.scancode >= SDL_NUM_SCANCODES) return;
    unsigned keycode = tracker.keycodeOf[event.keysym.scancode];
    if (keycode == 0 || !tracker.down[keycode]) return;
    KeyMessage key = KeyMessageOf(event);
    if (key.message == 0) return;
    key.lParam = static_cast<LPARAM>(static_cast<uint32_t>(key.lParam) | kPreviousState);
    out.push_back({tracker.downWindow[keycode], key});
}

}  // namespace

void TrackQueuedSdlKey(KeyTracker& tracker, const SDL_KeyboardEvent& event,
                       std::vector<RoutedKey>& out) {
    bool press = event.type == SDL_KEYDOWN;
    if (press && event.repeat) {
        TrackClientRepeat(tracker, event, out);
        return;
    }
    // Native events SDL did not report come first: a release it dropped is made, a
    // press it dropped makes nothing.
    while (!tracker.queued.empty() && !tracker.queued.front().focusLeft) {
        NativeKey key = tracker.queued.front().key;
        tracker.queued.pop_front();
        TrackNativeKey(tracker, key, out);
        if (key.press == press) {
            TrackSdlKey(tracker, event, out);
            return;
        }
    }
    // None left before the focus left: SDL's keyboard reset, which reaches nobody.
    FlushKeys(tracker, out);
}

void TrackQueuedOther(KeyTracker& tracker, std::vector<RoutedKey>& out) {
    FlushKeys(tracker, out);
    while (!tracker.queued.empty() && tracker.queued.front().focusLeft) tracker.queued.pop_front();
}

void FlushQueued(KeyTracker& tracker, std::vector<RoutedKey>& out) {
    FlushKeys(tracker, out);
    for (const QueuedNative& native : tracker.queued)
        if (!native.focusLeft) TrackNativeKey(tracker, native.key, out);
    tracker.queued.clear();
    FlushKeys(tracker, out);
}

}  // namespace sdl_layer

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
        if (press) tracker.lastDown[native->keycode] = key;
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

}  // namespace sdl_layer

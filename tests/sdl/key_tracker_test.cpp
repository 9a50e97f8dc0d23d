// Which key messages reach the window, from the order in which the window system's own
// key events and SDL's key events arrive: one table of event sequences, each in the order
// its window system gives them (X11: each native event just before SDL's; Wayland: the
// compositor's events queued apart).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/sdl/key_tracker.h"
#include "window/sdl/keys.h"
#include "window/sdl/wayland/key_queue.h"

namespace {

using sdl_layer::FlushKeys;
using sdl_layer::FlushQueued;
using sdl_layer::KeyQueue;
using sdl_layer::KeyTracker;
using sdl_layer::NativeKey;
using sdl_layer::PassedKeys;
using sdl_layer::QueueFocusLeft;
using sdl_layer::QueueNativeKey;
using sdl_layer::TrackNativeKey;
using sdl_layer::TrackQueuedOther;
using sdl_layer::TrackQueuedSdlKey;
using sdl_layer::TrackSdlKey;

const HWND kWindow = reinterpret_cast<HWND>(0x1004);
const HWND kNewWindow = reinterpret_cast<HWND>(0x1010);
constexpr unsigned kRightKeycode = 114;  // X keycodes of a PC keyboard
constexpr unsigned kUpKeycode = 111;

// One event: the server's press or release (P, R) of a key at a time, SDL's key-down or
// key-up (D, U), or any other event (O).
struct Step {
    char kind;
    unsigned keycode = 0;
    unsigned long time = 0;
    HWND window = nullptr;
};

// A message that reached a window: its kind, virtual key, and whether lParam says the
// key was down before (bit 30).
struct Seen {
    UINT message;
    WPARAM virtualKey;
    bool wasDown;
    HWND window;
    bool operator==(const Seen& other) const {
        return message == other.message && virtualKey == other.virtualKey &&
               wasDown == other.wasDown && window == other.window;
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << (seen.message == WM_KEYDOWN ? "down "
                   : seen.message == WM_KEYUP ? "up "
                                              : "? ")
               << seen.virtualKey << (seen.wasDown ? " (was down)" : "");
}

SDL_KeyboardEvent SdlKey(char kind, unsigned keycode) {
    SDL_KeyboardEvent event{};
    event.type = kind == 'U' ? SDL_KEYUP : SDL_KEYDOWN;
    event.repeat = kind == 'T';
    bool right = keycode == kRightKeycode;
    event.keysym.scancode = right ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_UP;
    event.keysym.sym = right ? SDLK_RIGHT : SDLK_UP;
    return event;
}

std::vector<Seen> SeenOf(const PassedKeys& out) {
    std::vector<Seen> seen;
    for (const sdl_layer::PassedKey& passed : out) {
        sdl_layer::KeyMessage key = sdl_layer::KeyMessageOf(passed.event);
        uint32_t lParam = static_cast<uint32_t>(key.lParam);
        seen.push_back({key.message, key.wParam, (lParam & (1u << 30)) != 0, passed.window});
    }
    return seen;
}

// How the native events reach the tracker: X11's among SDL's events, each just before
// the SDL event it makes; Wayland's on a queue of their own, read before SDL's.
enum class Order { X11, Wayland };

// The steps: the native press or release (P, R), the keyboard leaving a surface of ours
// (L, Wayland), SDL's key-down, key-up or own repeat (D, U, T), any other SDL event (O),
// the end of a batch (E).
std::vector<Seen> Replay(Order order, const std::vector<Step>& steps) {
    const bool queued = order == Order::Wayland;
    KeyQueue queue;
    KeyTracker tracker;
    PassedKeys out;
    auto endBatch = [&] { queued ? FlushQueued(queue, tracker, out) : FlushKeys(tracker, out); };
    for (const Step& step : steps) {
        const NativeKey native{step.kind == 'P', step.keycode, step.time, step.window};
        const SDL_KeyboardEvent sdl = SdlKey(step.kind, step.keycode);
        switch (step.kind) {
            case 'P':
            case 'R':
                queued ? QueueNativeKey(queue, native) : TrackNativeKey(tracker, native, out);
                break;
            case 'L': QueueFocusLeft(queue); break;
            case 'D':
            case 'U':
            case 'T':
                queued ? TrackQueuedSdlKey(queue, tracker, sdl, out)
                       : TrackSdlKey(tracker, sdl, out);
                break;
            case 'O':
                queued ? TrackQueuedOther(queue, tracker, out) : FlushKeys(tracker, out);
                break;
            default: endBatch(); break;
        }
    }
    endBatch();
    return SeenOf(out);
}

constexpr Order kX11 = Order::X11;
constexpr Order kWayland = Order::Wayland;
constexpr unsigned R = kRightKeycode;
constexpr unsigned U = kUpKeycode;
const HWND W = kWindow;
const Seen kRightDown{WM_KEYDOWN, VK_RIGHT, false, kWindow};
const Seen kRightRepeat{WM_KEYDOWN, VK_RIGHT, true, kWindow};
const Seen kRightUp{WM_KEYUP, VK_RIGHT, true, kWindow};

struct SequenceCase {
    const char* name;
    Order order;
    std::vector<Step> steps;
    std::vector<Seen> expected;
};

const SequenceCase kCases[] = {
    // X11: each native event just before the SDL event it makes.
    {"a press and a release",
     kX11,
     {{'P', R, 10, W}, {'D', R}, {'R', R, 20, W}, {'U', R}},
     {kRightDown, kRightUp}},
    // Focus lost (another window, minimised, destroyed, a box): SDL's reset burst.
    {"SDL's release on focus loss reaches nobody",
     kX11,
     {{'P', R, 10, W}, {'D', R}, {'O'}, {'U', R}, {'O'}},
     {kRightDown}},
    {"the real release SDL drops after its reset still comes",
     kX11,
     {{'P', R, 10, W}, {'D', R}, {'O'}, {'U', R}, {'O'}, {'R', R, 30, W}},
     {kRightDown, kRightUp}},
    {"released in a new window: the key-up goes there",
     kX11,
     {{'P', R, 10, W}, {'D', R}, {'O'}, {'U', R}, {'O'}, {'R', R, 30, kNewWindow}},
     {kRightDown, {WM_KEYUP, VK_RIGHT, true, kNewWindow}}},
    {"SDL's reset with several keys held",
     kX11,
     {{'P', R, 10, W}, {'D', R}, {'P', U, 11, W}, {'D', U}, {'O'}, {'U', R}, {'U', U}},
     {kRightDown, {WM_KEYDOWN, VK_UP, false, kWindow}}},
    // Auto-repeat, with and without the server's detectable repeat.
    {"repeated presses",
     kX11,
     {{'P', R, 10, W}, {'D', R}, {'P', R, 40, W}, {'D', R}, {'P', R, 70, W}, {'D', R}},
     {kRightDown, kRightRepeat, kRightRepeat}},
    {"a release and a press at one time are a repeat",
     kX11,
     {{'P', R, 10, W}, {'D', R}, {'R', R, 40, W}, {'P', R, 40, W}, {'D', R}},
     {kRightDown, kRightRepeat}},
    {"a release and a later press are two keystrokes",
     kX11,
     {{'P', R, 10, W}, {'D', R}, {'R', R, 40, W}, {'U', R}, {'P', R, 41, W}, {'D', R}},
     {kRightDown, kRightUp, kRightDown}},
    {"a repeat after SDL's reset says the key was down",
     kX11,
     {{'P', R, 10, W}, {'D', R}, {'O'}, {'U', R}, {'P', R, 40, W}, {'D', R}},
     {kRightDown, kRightRepeat}},
    // Keys SDL reports that the server did not give our windows.
    {"SDL's press for a key held on gaining the focus", kX11, {{'O'}, {'D', R}}, {}},
    {"pressed elsewhere, released here with SDL's key-up",
     kX11,
     {{'O'}, {'D', R}, {'R', R, 40, W}, {'U', R}},
     {kRightUp}},
    {"pressed elsewhere, released here unknown to SDL", kX11, {{'R', R, 40, W}}, {}},
    {"a press SDL does not report makes nothing", kX11, {{'P', R, 10, W}, {'O'}}, {}},
    // Wayland: a batch queues the compositor's events first, then brings SDL's in their
    // order.
    {"a press and a release in one batch",
     kWayland,
     {{'P', R, 10, W}, {'R', R, 20, W}, {'D', R}, {'U', R}},
     {kRightDown, kRightUp}},
    {"two keys pressed in one batch",
     kWayland,
     {{'P', R, 10, W}, {'P', U, 11, W}, {'D', R}, {'D', U}},
     {kRightDown, {WM_KEYDOWN, VK_UP, false, kWindow}}},
    {"SDL's release as the focus leaves reaches nobody",
     kWayland,
     {{'P', R, 10, W}, {'D', R}, {'E'}, {'L'}, {'U', R}, {'O'}},
     {kRightDown}},
    {"a release after the focus left, in the same batch, still comes",
     kWayland,
     {{'P', R, 10, W}, {'D', R}, {'E'}, {'L'}, {'R', R, 30, kNewWindow}, {'U', R}, {'O'}},
     {kRightDown, {WM_KEYUP, VK_RIGHT, true, kNewWindow}}},
    {"the real release SDL drops after its reset is made",
     kWayland,
     {{'P', R, 10, W}, {'D', R}, {'E'}, {'L'}, {'U', R}, {'O'}, {'E'}, {'O'}, {'R', R, 30, W}},
     {kRightDown, kRightUp}},
    {"a dropped release comes before the next key SDL reports",
     kWayland,
     {{'P', R, 10, W},
      {'D', R},
      {'L'},
      {'U', R},
      {'O'},
      {'E'},
      {'R', R, 30, W},
      {'P', U, 31, W},
      {'D', U}},
     {kRightDown, kRightUp, {WM_KEYDOWN, VK_UP, false, kWindow}}},
    {"SDL's own repeats say the key was down",
     kWayland,
     {{'P', R, 10, W}, {'D', R}, {'T', R}, {'T', R}},
     {kRightDown, kRightRepeat, kRightRepeat}},
    {"a repeat of a key the compositor did not give us", kWayland, {{'T', R}}, {}},
    {"SDL's events with nothing queued make nothing", kWayland, {{'D', R}, {'U', R}}, {}},
    {"a press SDL does not report makes nothing", kWayland, {{'P', R, 10, W}, {'E'}, {'D', U}}, {}},
};

TEST(KeyTracker, KeyMessagesFollowTheWindowSystemsKeyEvents) {
    for (const SequenceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Replay(c.order, c.steps), c.expected);
    }
}

TEST(KeyTracker, AKeyUpItMakesIsTheOneSdlWouldHaveReported) {
    KeyTracker tracker;
    PassedKeys out;
    TrackNativeKey(tracker, NativeKey{true, R, 10, W}, out);
    TrackSdlKey(tracker, SdlKey('D', R), out);
    TrackNativeKey(tracker, NativeKey{false, R, 20, W}, out);
    FlushKeys(tracker, out);
    ASSERT_EQ(out.size(), 2u);
    sdl_layer::KeyMessage made = sdl_layer::KeyMessageOf(out[1].event);
    sdl_layer::KeyMessage reported = sdl_layer::KeyMessageOf(SdlKey('U', R));
    EXPECT_EQ(made.message, reported.message);
    EXPECT_EQ(made.wParam, reported.wParam);
    EXPECT_EQ(made.lParam, reported.lParam);  // 0xC14D0001: scan code, extended, up
}

// The release SDL dropped is the key the press was, in the layout of the press: else the
// viewer would hold the pressed key for ever.
TEST(KeyTracker, AKeyUpItMakesHasItsPresssLetter) {
    KeyTracker tracker;
    PassedKeys out;
    NativeKey press{true, R, 10, W};
    press.letter = 'N';
    TrackNativeKey(tracker, press, out);
    TrackSdlKey(tracker, SdlKey('D', R), out);
    TrackNativeKey(tracker, NativeKey{false, R, 20, W}, out);
    FlushKeys(tracker, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(sdl_layer::KeyMessageOf(out[1].event, out[1].letter).message, UINT{WM_KEYUP});
    EXPECT_EQ(sdl_layer::KeyMessageOf(out[1].event, out[1].letter).wParam, WPARAM{'N'});
}

}  // namespace

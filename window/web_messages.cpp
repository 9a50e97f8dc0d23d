// The thread's message queue on the page: posted messages and the page's input events
// in one queue, taken by PeekMessageA and dispatched.
#include <emscripten.h>

#include "window/web_layer.h"
#include "window/web_page.h"

namespace web_layer {
namespace {

MSG MakeMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, static_cast<DWORD>(emscripten_get_now()), {0, 0}};
}

void ConvertEvent(const int32_t event[5]) {
    LayerState& state = State();
    switch (event[0]) {
        case kWebKey:
            // While a dialog is open the keyboard is the dialog's.
            if (state.focusWindow && state.openBoxes == 0)
                Post(state.focusWindow, UINT(event[1]), WPARAM(event[2]), LPARAM(event[3]));
            break;
        case kWebClose: {
            const HWND window = WindowFromNumber(uint32_t(event[1]));
            // The close request is queued, as the SDL layer queues the window manager's.
            if (FindWindow(window)) Post(window, WM_CLOSE, 0, 0);
            break;
        }
        default:
            break;
    }
}

}  // namespace

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State().queue.push_back(MakeMsg(window, message, wParam, lParam));
}

void PumpPageEvents() {
    int32_t event[5];
    while (web_next_event(event)) ConvertEvent(event);
}

void DiscardMessagesOf(HWND window) {
    auto& queue = State().queue;
    for (auto it = queue.begin(); it != queue.end();) it = it->hwnd == window ? queue.erase(it) : it + 1;
}

}  // namespace web_layer

using namespace web_layer;

// The viewer's call only: every message of the thread, taken off the queue.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg || window || filterMin || filterMax || removeFlags != PM_REMOVE) return FALSE;
    PumpPageEvents();  // never waits: takes only what the page already has
    LayerState& state = State();
    if (!state.queue.empty()) {
        *msg = state.queue.front();
        state.queue.pop_front();
        return TRUE;
    }
    // WM_QUIT comes when nothing else is queued.
    if (!state.quitPosted) return FALSE;
    *msg = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0);
    state.quitPosted = false;
    return TRUE;
}

// Character messages are not made: the viewer's procedure gives them to the default
// handling, which does nothing with them.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    const UINT message = msg->message;
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // Thread messages, WM_QUIT among them, have no window procedure.
    if (!msg || !msg->hwnd) return 0;
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    State().quitPosted = true;
    State().quitCode = exitCode;
}

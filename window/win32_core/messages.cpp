// The thread's message queue as the program takes it: PeekMessageA with WM_QUIT after
// what is queued, TranslateMessage, DispatchMessageA and PostQuitMessage.
#include "window/win32_core/core.h"

using namespace win32_core;

// Offered as the viewer calls it: every message of the thread, removed. A window or
// range filter, or a peek that leaves the message queued, takes nothing.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg || window || filterMin || filterMax || removeFlags != PM_REMOVE) return FALSE;
    PumpEvents();  // never waits: takes only what the platform already has
    if (TakeQueuedMessage(msg)) return TRUE;
    // WM_QUIT comes when nothing else is queued.
    CoreState& core = Core();
    if (!core.quitPosted) return FALSE;
    *msg = StampedMessage(nullptr, WM_QUIT, static_cast<WPARAM>(core.quitCode), 0);
    core.quitPosted = false;
    return TRUE;
}

// Character messages are not made: the viewer's procedure gives them to the default
// handling, which does nothing with them.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    UINT message = msg->message;
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // Thread messages, WM_QUIT among them, have no window procedure.
    if (!msg || !msg->hwnd) return 0;
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    Core().quitPosted = true;
    Core().quitCode = exitCode;
}

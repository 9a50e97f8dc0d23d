// The thread's message queue: posted messages and SDL's events in one queue, taken by
// PeekMessageA, translated and dispatched.
#include <deque>

#include "window/sdl_keys.h"
#include "window/sdl_layer.h"

namespace sdl_layer {
namespace {

struct Queued {
    MSG msg;
    std::string text;  // for a key-down: the characters SDL reported for it
    Uint16 modifiers = 0;
};

struct MessageQueue {
    std::deque<Queued> entries;
    bool quitPosted = false;
    int quitCode = 0;
    // The key-down PeekMessageA handed out last, for TranslateMessage to find its text.
    Queued lastKeyDown{};
    // The SDL event converted last was a key-down at the queue's end.
    bool keyDownAtEnd = false;
};

MessageQueue& Queue() {
    static MessageQueue queue;
    return queue;
}

POINT CursorPoint() {
    int x = 0, y = 0;
    if (State().videoReady) SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
}

MSG MakeMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, SDL_GetTicks(), CursorPoint()};
}

bool IsKeyDown(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

bool SameMessage(const MSG& a, const MSG& b) {
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam &&
           a.lParam == b.lParam && a.time == b.time;
}

void ConvertKey(const SDL_KeyboardEvent& event) {
    Queue().keyDownAtEnd = false;
    // NOTE: X11 hands a new fullscreen window the keyboard focus some 200 ms after it is
    // shown, and SDL reports the keys of that gap with no window. On Win32 the window
    // has the keys from SetFocus on, so they go to the window that has our focus.
    Window* window = event.windowID != 0 ? FindWindowBySdlId(event.windowID)
                                         : FindWindow(State().focusWindow);
    // NOTE: while a message box is open the keyboard is the box's on Win32; SDL still
    // reports keys (and SDL's box releases held keys) to our window, dropped here.
    if (!window || State().openBoxes > 0) return;
    KeyMessage key = KeyMessageOf(event);
    if (key.message == 0) return;
    Queued entry{MakeMsg(window->handle, key.message, key.wParam, key.lParam), "",
                 event.keysym.mod};
    Queue().entries.push_back(entry);
    Queue().keyDownAtEnd = IsKeyDown(key.message);
}

// SDL reports a key's text as an event of its own right after the key-down.
void AttachText(const SDL_TextInputEvent& event) {
    MessageQueue& queue = Queue();
    if (!queue.keyDownAtEnd || queue.entries.empty()) return;
    Queued& keyDown = queue.entries.back();
    Window* window = FindWindowBySdlId(event.windowID);
    if (window && keyDown.msg.hwnd == window->handle) keyDown.text += event.text;
}

void ConvertWindowEvent(const SDL_WindowEvent& event) {
    Window* window = FindWindowBySdlId(event.windowID);
    if (!window) return;  // events of a window destroyed meanwhile
    HWND handle = window->handle;
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            ActivateWindow(handle, Delivery::Post);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            DeactivateWindow(handle, Delivery::Post);
            break;
        case SDL_WINDOWEVENT_TAKE_FOCUS:
            // The window manager offers the focus; a Win32 window takes it.
            SDL_SetWindowInputFocus(window->sdl);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            SyncWindowSize(handle, Delivery::Post);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Post(handle, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

void Convert(const SDL_Event& event) {
    if (event.type != SDL_TEXTINPUT) Queue().keyDownAtEnd = false;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ConvertKey(event.key);
            break;
        case SDL_TEXTINPUT:
            AttachText(event.text);
            Queue().keyDownAtEnd = false;
            break;
        case SDL_WINDOWEVENT:
            ConvertWindowEvent(event.window);
            break;
        // Mouse, quit and the rest have no message the viewer is offered.
        default:
            break;
    }
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    // A window of (HWND)-1 asks for the thread's own messages only.
    if (window == reinterpret_cast<HWND>(-1)) {
        if (msg.hwnd) return false;
    } else if (window && msg.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue().entries.push_back(Queued{MakeMsg(window, message, wParam, lParam), "", 0});
    Queue().keyDownAtEnd = false;
}

void PumpSdlEvents() {
    if (!State().videoReady) return;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        Convert(event);
}

void DiscardMessagesOf(HWND window) {
    auto& entries = Queue().entries;
    for (auto it = entries.begin(); it != entries.end();)
        it = it->msg.hwnd == window ? entries.erase(it) : it + 1;
    Queue().keyDownAtEnd = false;
}

bool TakeQueuedMessage(MSG* msg) {
    auto& entries = Queue().entries;
    if (entries.empty()) return false;
    *msg = entries.front().msg;
    entries.pop_front();
    return true;
}

}  // namespace sdl_layer

using namespace sdl_layer;

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    PumpSdlEvents();  // never waits: takes only what SDL already has
    MessageQueue& queue = Queue();
    bool remove = removeFlags & PM_REMOVE;
    for (auto it = queue.entries.begin(); it != queue.entries.end(); ++it) {
        if (!Matches(it->msg, window, filterMin, filterMax)) continue;
        *msg = it->msg;
        if (remove) {
            if (IsKeyDown(it->msg.message)) queue.lastKeyDown = *it;
            queue.entries.erase(it);
            queue.keyDownAtEnd = false;
        }
        return TRUE;
    }
    // WM_QUIT comes when nothing else is queued, whatever the range asked for.
    if (queue.quitPosted && (!window || window == reinterpret_cast<HWND>(-1))) {
        *msg = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
        if (remove) queue.quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
    if (!IsKeyDown(msg->message)) return FALSE;
    MessageQueue& queue = Queue();
    std::string text;
    Uint16 modifiers = State().videoReady ? static_cast<Uint16>(SDL_GetModState()) : 0;
    if (SameMessage(queue.lastKeyDown.msg, *msg)) {
        text = queue.lastKeyDown.text;
        modifiers = queue.lastKeyDown.modifiers;
    }
    std::string characters = KeyCharacters(msg->wParam, modifiers, text);
    UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Ahead of the queued input, as Win32 takes posted messages before input ones.
    for (auto c = characters.rbegin(); c != characters.rend(); ++c) {
        WPARAM code = static_cast<unsigned char>(*c);
        queue.entries.push_front(Queued{MakeMsg(msg->hwnd, charMessage, code, msg->lParam), "", 0});
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // Thread messages, WM_QUIT among them, have no window procedure.
    if (!msg || !msg->hwnd) return 0;
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    Queue().quitPosted = true;
    Queue().quitCode = exitCode;
}

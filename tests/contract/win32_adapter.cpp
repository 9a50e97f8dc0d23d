// The contract's hooks on a real Win32, the rules' own reference: the calls are the
// system's (user32, gdi32, opengl32). The suite runs under Wine on its own X server
// (tests/wine/test_contract.py); on Windows it runs as it is.
//
// A process cannot be made new again, so the reset undoes what the rows leave: their
// windows, their class, a current context, queued messages, the cursor count and the
// display mode. The user's close request is the WM_CLOSE a close button queues, and
// the user's answer a click on the box's button, made once the box has its buttons.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "contract/win32_contract.h"

namespace {

int nextAnswer = IDOK;
HHOOK boxHook = nullptr;

// Clicks the button of the answer in each box as it starts; the click is queued, so the
// box takes what was queued before it first, as it would with a user's click.
LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG) {
        if (HWND button = GetDlgItem(call->hwnd, nextAnswer)) {
            PostMessageA(button, BM_CLICK, 0, 0);
        }
        nextAnswer = IDOK;
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM windows) {
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

void DestroyThreadWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) DestroyWindow(window);
}

// Takes every queued message, the quit request included, without running a procedure.
void EmptyQueue() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {}
}

// Brings ShowCursor's display count back to 0 (a mouse is attached: its start value).
void ResetCursorCount() {
    int count = ShowCursor(TRUE);
    while (count > 0) count = ShowCursor(FALSE);
    while (count < 0) count = ShowCursor(TRUE);
}

}  // namespace

namespace contract {

void ResetPlatform() {
    if (HGLRC context = wglGetCurrentContext()) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    DestroyThreadWindows();
    UnregisterClassA(kContractClass, GetModuleHandleA(nullptr));
    EmptyQueue();
    ResetCursorCount();
    ChangeDisplaySettingsA(nullptr, 0);
    if (!boxHook) {
        boxHook = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchBoxes, nullptr, GetCurrentThreadId());
    }
    nextAnswer = IDOK;
}

void UserClosesWindow(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

void AnswerNextBox(int button) { nextAnswer = button; }

}  // namespace contract

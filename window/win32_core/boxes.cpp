#include "window/win32_core/boxes.h"

#include "window/win32_core/core.h"

namespace win32_core {

BoxButtons BoxButtonsOf(UINT type) {
    BoxButtons set;
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            set.count = 1;
            set.buttons[0] = {IDOK, "OK", 0};
            set.cancelAnswer = IDOK;
            break;
        case MB_YESNO:
            set.count = 2;
            set.buttons[0] = {IDYES, "Yes", 'Y'};
            set.buttons[1] = {IDNO, "No", 'N'};
            break;
        default: break;
    }
    return set;
}

namespace {

void MoveFocus(const BoxButtons& buttons, BoxState& state, int by) {
    state.focus = (state.focus + by + buttons.count) % buttons.count;
    state.pushed = -1;  // a pushed button let go of by the focus pops up unpressed
}

void Press(const BoxButtons& buttons, BoxState& state, int button) {
    if (state.answer == 0 && button >= 0 && button < buttons.count)
        state.answer = buttons.buttons[button].id;
}

}  // namespace

void BoxKeyDown(const BoxButtons& buttons, BoxState& state, UINT key, bool shift) {
    if (buttons.count == 0 || state.answer) return;
    switch (key) {
        case VK_TAB: MoveFocus(buttons, state, shift ? -1 : 1); return;
        case VK_RIGHT:
        case VK_DOWN: MoveFocus(buttons, state, 1); return;
        case VK_LEFT:
        case VK_UP: MoveFocus(buttons, state, -1); return;
        case VK_SPACE: state.pushed = state.focus; return;
        case VK_RETURN: Press(buttons, state, state.focus); return;
        case VK_ESCAPE: state.answer = buttons.cancelAnswer; return;
        default: break;
    }
    for (int i = 0; i < buttons.count; ++i)
        if (buttons.buttons[i].letter && key == static_cast<UINT>(buttons.buttons[i].letter))
            Press(buttons, state, i);
}

void BoxKeyUp(const BoxButtons& buttons, BoxState& state, UINT key) {
    if (key != VK_SPACE || state.pushed < 0) return;
    int pushed = state.pushed;
    state.pushed = -1;
    if (pushed == state.focus) Press(buttons, state, pushed);
}

void BoxMouseDown(BoxState& state, int button) {
    if (button < 0 || state.answer) return;
    state.focus = button;  // a click focuses the button it goes down on
    state.pushed = button;
}

void BoxMouseUp(const BoxButtons& buttons, BoxState& state, int button) {
    int pushed = state.pushed;
    state.pushed = -1;
    if (button >= 0 && button == pushed) Press(buttons, state, button);
}

void BoxClose(const BoxButtons& buttons, BoxState& state) {
    if (state.answer == 0) state.answer = buttons.cancelAnswer;
}

int RunModalBox(HWND owner, const BoxSteps& steps, void* box) {
    CoreState& core = Core();
    PumpEvents();  // what was typed before the box still goes to the windows
    const HWND activeBefore = core.activeWindow;
    // Win32 disables the owner while its box is open: no input reaches it.
    if (WindowRecord* record = FindRecord(owner)) ++record->ownedBoxes;
    ++core.openBoxes;
    int answer = 0;
    if (steps.open(box)) {
        // What is queued when the box opens is delivered before its answer, as on Win32.
        for (;;) {
            PumpEvents();
            MSG msg;
            while (TakeQueuedMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if ((answer = steps.step(box)) != 0) break;
        }
        if (steps.close) steps.close(box);
    }
    --core.openBoxes;
    if (WindowRecord* record = FindRecord(owner)) --record->ownedBoxes;
    // Win32 activates the window that was active before the box once it closes.
    WindowRecord* before = FindRecord(activeBefore);
    if (answer && before && before->visible && core.activeWindow != activeBefore) {
        if (auto step = NativeScreenSteps().takeKeyboard) step(activeBefore);
        ActivateWindow(activeBefore, Delivery::Send);
    }
    return answer;
}

}  // namespace win32_core

// Message boxes as Win32 runs them, whatever draws them: the buttons of a style, how a
// box answers keys and clicks, and MessageBoxA's modal loop around the layer's box.
// Pure rules and records but for the loop, which delivers the thread's messages.
#pragma once

#include "window/platform.h"

namespace win32_core {

struct BoxButton {
    int id;             // the answer: IDOK, IDYES, IDNO
    const char* label;  // as the box shows it
    char letter;        // the key that presses it (its label's mnemonic), 0 for none
};

// The buttons of a box, left to right, and what Escape and the window's close answer.
struct BoxButtons {
    int count = 0;  // 0: a button set the layers do not offer
    BoxButton buttons[2] = {};
    // Win32 gives Escape and the close button to a box's Cancel, and to OK when OK is its
    // only button; a box with neither (Yes/No) ignores both.
    int cancelAnswer = 0;
};
BoxButtons BoxButtonsOf(UINT type);

// What the user has done to an open box so far. The first button has the focus.
struct BoxState {
    int focus = 0;    // the button with the keyboard focus, which is also the default one
    int pushed = -1;  // the button held down by Space or the mouse, -1 for none
    int answer = 0;   // the pressed button's id once the box is answered
};

// A key pressed or released in the box, as its virtual-key code. Tab (with Shift:
// backwards) and the arrows move the focus round the buttons, Space pushes the focused
// button and presses it when released there, Return presses the focused button, a
// button's letter presses that button, Escape answers cancelAnswer.
void BoxKeyDown(const BoxButtons& buttons, BoxState& state, UINT key, bool shift);
void BoxKeyUp(const BoxButtons& buttons, BoxState& state, UINT key);

// The mouse button went down or up over a button (its index) or elsewhere (-1): a
// button is pressed when the mouse goes down and up on it.
void BoxMouseDown(BoxState& state, int button);
void BoxMouseUp(const BoxButtons& buttons, BoxState& state, int button);

// The window manager's close: answers cancelAnswer, where the box has one.
void BoxClose(const BoxButtons& buttons, BoxState& state);

// The layer's part of a box: `open` shows it (false when it cannot), `step` looks once
// for its answer, waiting at most briefly for the platform's next event, and gives 0
// while there is none; `close`, where given, takes the answered box off the screen.
struct BoxSteps {
    bool (*open)(void* box);
    int (*step)(void* box);
    void (*close)(void* box);
};

// MessageBoxA's modal loop around the layer's box. Until the box is answered the
// thread's messages are delivered: the platform's events are pumped and every queued
// message dispatched, so the window procedure runs nested inside MessageBoxA; WM_QUIT
// stays queued for the caller's own loop. The owner is disabled meanwhile, and the
// window that was active before the box is active again after it. Gives the answer, or
// 0 when the box could not be opened.
int RunModalBox(HWND owner, const BoxSteps& steps, void* box);

}  // namespace win32_core

// The Win32 rules the viewer relies on, as one table (win32_contract.cpp) that every
// implementation of window/platform.h runs: the tests' fake, the SDL layer, the web layer
// and Win32 itself.
//
// A platform joins by linking the table with its implementation of the Win32 calls and
// with these few hooks, which do what only a user or a test harness can do.
#pragma once

#include "window/platform.h"

namespace contract {

// The one window class the rows register.
constexpr const char* kContractClass = "ContractClass";

// The platform as at process start: no classes, windows, contexts or queued messages,
// the cursor count at 0, and boxes answered as AnswerNextBox says (IDOK until then).
void ResetPlatform();

// The user asks to close the window (its close button): a WM_CLOSE that the platform
// queues for the thread's message loop, or the loop of an open box, to take.
void UserClosesWindow(HWND window);

// The button the user presses in the next message box, by its id (IDOK, IDYES, IDNO).
void AnswerNextBox(int button);

}  // namespace contract

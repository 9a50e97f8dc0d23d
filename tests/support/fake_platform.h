// A scriptable fake of the platform layer: it records every call the shell, the render
// window and the bitmap loader make, and answers as a test has scripted.
#pragma once

#include <string>
#include <vector>

#include "window/platform.h"

namespace fake_platform {

struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Every message box shown since the last Reset, in order.
std::vector<Box>& Boxes();

// The answer of the next message box; boxes without a queued answer return IDOK for
// MB_OK boxes and IDYES for MB_YESNO boxes.
void QueueBoxAnswer(int answer);

// The window GetFocus reports.
void SetFocusWindow(HWND window);

void Reset();

}  // namespace fake_platform

// Modal message boxes as dialogs of the page, with Win32's modal loop around them: while
// the dialog waits the browser has control, and window messages that arrive meanwhile
// are dispatched, so the window procedure runs nested inside MessageBoxA. Keys belong to
// the dialog; WM_QUIT stays queued for the caller's own loop.
#include <cstdio>

#include "window/web/layer.h"
#include "window/web/page.h"

using namespace web_layer;

namespace {

int RunModalLoop(int box) {
    int answer;
    while ((answer = web_box_answer(box)) == 0) {
        web_wait_event();
        PumpPageEvents();
        MSG msg;
        while (TakeQueuedMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return answer;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text) text = "";
    if (!caption) caption = "Error";  // Win32's caption for none
    const UINT buttons = type & MB_TYPEMASK;
    // The page offers the two button sets the program uses, and no owner it does not know.
    if ((buttons != MB_OK && buttons != MB_YESNO) || (owner && !FindWindow(owner))) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return 0;
    }
    LayerState& state = State();
    PumpPageEvents();  // what was typed before the box still goes to the windows
    const HWND activeBefore = Core().activeWindow;
    ++state.openBoxes;
    const int answer = RunModalLoop(web_box_show(caption, text, buttons == MB_YESNO));
    --state.openBoxes;
    // Win32 activates the window that was active before the box once it closes.
    Window* window = FindWindow(activeBefore);
    if (window && window->visible && Core().activeWindow != activeBefore)
        ActivateWindow(activeBefore, Delivery::Send);
    return answer;
}

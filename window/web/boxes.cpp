// Modal message boxes as dialogs of the page, inside the core's modal loop: while the
// dialog waits the browser has control, and window messages that arrive meanwhile are
// dispatched. Keys belong to the dialog.
#include <cstdio>

#include "window/web/layer.h"
#include "window/web/page.h"
#include "window/win32_core/boxes.h"

using namespace web_layer;

namespace {

struct Dialog {
    const char* caption;
    const char* text;
    bool yesNo;
    int number = 0;  // the page's number for it
};

bool OpenDialog(void* box) {
    Dialog& dialog = *static_cast<Dialog*>(box);
    dialog.number = web_box_show(dialog.caption, dialog.text, dialog.yesNo);
    return true;
}

// The answer, or a wait for the page's next event; the page removes an answered dialog.
int StepDialog(void* box) {
    const int answer = web_box_answer(static_cast<Dialog*>(box)->number);
    if (answer == 0) web_wait_event();
    return answer;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text) text = "";
    if (!caption) caption = "Error";  // Win32's caption for none
    // The page offers the two button sets the program uses, and no owner it does not know.
    if (BoxButtonsOf(type).count == 0 || (owner && !FindWindow(owner))) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return 0;
    }
    Dialog dialog{caption, text, (type & MB_TYPEMASK) == MB_YESNO};
    return RunModalBox(owner, BoxSteps{OpenDialog, StepDialog, nullptr}, &dialog);
}

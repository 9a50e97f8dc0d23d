// Modal message boxes as dialogs of the page, inside the core's modal loop: while the
// dialog waits the browser has control, and window messages that arrive meanwhile are
// dispatched. The dialog's keys and clicks come as the page's events and are answered by
// the core's box rules, as every layer's boxes are.
#include <algorithm>
#include <cstdio>

#include "window/web/layer.h"
#include "window/web/page.h"

namespace web_layer {
namespace {

bool OpenDialog(void* box) {
    Dialog& dialog = *static_cast<Dialog*>(box);
    const char* labels[2] = {};
    int ids[2] = {};
    for (int i = 0; i < dialog.buttons.count; ++i) {
        labels[i] = dialog.buttons.buttons[i].label;
        ids[i] = dialog.buttons.buttons[i].id;
    }
    dialog.number = web_box_show(dialog.caption, dialog.text, labels, ids, dialog.buttons.count);
    State().dialogs.push_back(&dialog);
    web_box_buttons(dialog.number, dialog.state.focus, dialog.state.pushed);
    return true;
}

// The answer, or a wait for the page's next event, which the loop then pumps.
int StepDialog(void* box) {
    const int answer = static_cast<Dialog*>(box)->state.answer;
    if (answer == 0) web_wait_event();
    return answer;
}

void CloseDialog(void* box) {
    Dialog* dialog = static_cast<Dialog*>(box);
    web_box_close(dialog->number);
    std::vector<Dialog*>& open = State().dialogs;
    open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
}

void ShowButtons(const Dialog& dialog) {
    web_box_buttons(dialog.number, dialog.state.focus, dialog.state.pushed);
}

}  // namespace

Dialog* InnermostDialog() {
    const std::vector<Dialog*>& open = State().dialogs;
    return open.empty() ? nullptr : open.back();
}

void DialogKey(Dialog& dialog, UINT key, bool up, bool shift) {
    if (up)
        BoxKeyUp(dialog.buttons, dialog.state, key);
    else
        BoxKeyDown(dialog.buttons, dialog.state, key, shift);
    ShowButtons(dialog);
}

void DialogClick(uint32_t number, int button) {
    Dialog* dialog = InnermostDialog();
    // A click reaches only the innermost dialog: the page covers the others.
    if (!dialog || uint32_t(dialog->number) != number || button < 0 ||
        button >= dialog->buttons.count)
        return;
    BoxMouseDown(dialog->state, button);
    BoxMouseUp(dialog->buttons, dialog->state, button);
    ShowButtons(*dialog);
}

}  // namespace web_layer

using namespace web_layer;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text) text = "";
    if (!caption) caption = "Error";  // Win32's caption for none
    // The page offers the two button sets the program uses, and no owner it does not know.
    const BoxButtons buttons = BoxButtonsOf(type);
    if (buttons.count == 0 || (owner && !FindWindow(owner))) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return 0;
    }
    Dialog dialog{caption, text, buttons, BoxState{}};
    return RunModalBox(owner, BoxSteps{OpenDialog, StepDialog, CloseDialog}, &dialog);
}

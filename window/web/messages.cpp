// The page's input events as queued messages: keys to the window that has the focus,
// and close requests; and the keys and clicks of the page's dialogs.
#include <emscripten.h>

#include "window/web/layer.h"
#include "window/web/page.h"

namespace web_layer {
namespace {

KeyMessage KeyMessageOf(const int32_t event[5]) {
    const int32_t flags = event[3];
    return win32_core::KeyMessageOf({UINT(event[1]), BYTE(event[2] & 0xFF), (event[2] & 0x100) != 0,
                                     (flags & kWebKeyUp) != 0, (flags & kWebKeyRepeat) != 0,
                                     (flags & kWebKeyAlt) != 0, (flags & kWebKeyCtrl) != 0});
}

void ConvertEvent(const int32_t event[5]) {
    const HWND focus = Core().focusWindow;
    switch (event[0]) {
        case kWebKey: {
            // While a dialog is open the keyboard is the dialog's.
            if (Dialog* dialog = InnermostDialog()) {
                DialogKey(*dialog, UINT(event[1]), (event[3] & kWebKeyUp) != 0,
                          (event[3] & kWebKeyShift) != 0);
                break;
            }
            const KeyMessage key = KeyMessageOf(event);
            if (focus && Core().openBoxes == 0 && key.message)
                Post(focus, key.message, key.wParam, key.lParam);
            break;
        }
        case kWebBoxClick: DialogClick(uint32_t(event[1]), event[2]); break;
        case kWebClose: {
            const HWND window = WindowFromNumber(uint32_t(event[1]));
            // The close request is queued, as the SDL layer queues the window manager's.
            if (FindWindow(window)) Post(window, WM_CLOSE, 0, 0);
            break;
        }
        default: break;
    }
}

}  // namespace

void PumpPageEvents() {
    int32_t event[5];
    while (web_next_event(event)) ConvertEvent(event);
}

}  // namespace web_layer

// The page gives no cursor position to a program that has no mouse input.
MSG win32_core::StampedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, static_cast<DWORD>(emscripten_get_now()), {0, 0}};
}

void win32_core::PumpEvents() { web_layer::PumpPageEvents(); }

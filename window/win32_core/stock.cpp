// The program's module, the two stock resources the viewer loads, and the cursor's
// display count.
#include "window/win32_core/core.h"

using namespace win32_core;

namespace {

// Tokens that only need to be non-null and distinct.
char programModule;
char winLogoIcon;
char arrowCursor;

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // The program is the only module a layer knows.
    if (moduleName) return nullptr;
    return reinterpret_cast<HMODULE>(&programModule);
}

// The program has no resources of its own; any other id is one Win32 would not find.
HICON LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    if (instance || iconName != IDI_WINLOGO) return nullptr;
    return reinterpret_cast<HICON>(&winLogoIcon);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    if (instance || cursorName != IDC_ARROW) return nullptr;
    return reinterpret_cast<HCURSOR>(&arrowCursor);
}

int ShowCursor(BOOL show) {
    // Win32's display count: the cursor shows while it is 0 or more.
    CoreState& core = Core();
    core.cursorCount += show ? 1 : -1;
    ShowNativeCursor(core.cursorCount >= 0);
    return core.cursorCount;
}

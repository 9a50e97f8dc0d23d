// The two platform calls the loader makes, answered without a window: boxes are counted
// and their last text kept, so the fuzz target can check what the user would have seen.
#include "tests/fuzz/loader_box_stub.h"

#include "window/platform.h"

namespace {
int boxes = 0;
std::string lastText, lastCaption;
}  // namespace

HWND GetFocus(void) { return nullptr; }

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    ++boxes;
    lastText = text ? text : "";
    lastCaption = caption ? caption : "";
    return IDOK;
}

namespace loader_box_stub {
int BoxCount() { return boxes; }
const std::string& LastText() { return lastText; }
const std::string& LastCaption() { return lastCaption; }
}  // namespace loader_box_stub

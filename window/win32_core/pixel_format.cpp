// The pixel format of a window: every window of a layer offers the one format its
// platform gives (index 1), set once and for good.
#include "window/win32_core/core.h"

using namespace win32_core;

namespace {

constexpr int kFormatIndex = 1;

}  // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
    WindowRecord* window = FindRecordByDc(dc);
    OfferedFormat format{};
    if (!window || !request || !OfferedFormatOf(*window, &format)) return 0;
    return CanServe(*request, format) ? kFormatIndex : 0;
}

BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR*) {
    WindowRecord* window = FindRecordByDc(dc);
    OfferedFormat format{};
    if (!window || index != kFormatIndex || !OfferedFormatOf(*window, &format)) return FALSE;
    // A window's pixel format is set once and for good.
    if (window->pixelFormatSet) return FALSE;
    window->pixelFormatSet = true;
    return TRUE;
}

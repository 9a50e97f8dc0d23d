// The smallest layer the core runs on, for the core's own tests: windows with no native
// part, no events and no pixel format. What a layer gives, and nothing more.
#include <map>

#include "window/win32_core/core.h"

namespace {

std::map<HWND, win32_core::WindowRecord> windows;

}  // namespace

MSG win32_core::StampedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, 0, {0, 0}};
}

void win32_core::PumpEvents() {}

void win32_core::ReleaseNativeWindow(HWND window) { windows.erase(window); }

void win32_core::ShowNativeCursor(bool) {}

void win32_core::ShowNativeWindow(WindowRecord&, bool) {}

bool win32_core::OfferedFormatOf(const WindowRecord&, OfferedFormat*) { return false; }

const win32_core::ScreenSteps& win32_core::NativeScreenSteps() {
    static const ScreenSteps none{nullptr, nullptr, nullptr};
    return none;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR, DWORD style, int, int, int width, int height,
                     HWND parent, HMENU, HINSTANCE, LPVOID) {
    using namespace win32_core;
    const WindowClass* windowClass = CreationClass(className, parent);
    if (!windowClass) return nullptr;
    const HWND handle = NewHandle<HWND>();
    AddNewWindow(windows[handle], handle, *windowClass, style, width, height);
    return SendCreationMessages(handle);
}

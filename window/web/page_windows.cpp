// Windows on the page: the layer's state, creation, and the native steps of the core's
// window calls (the core sends the messages).
#include <algorithm>

#include "window/web/gl/webgl.h"
#include "window/web/layer.h"
#include "window/web/page.h"
#include "window/win32_core/frame_metrics.h"

namespace web_layer {

LayerState& State() {
    static LayerState state;
    return state;
}

void ResetLayer() {
    LayerState& state = State();
    for (auto& [handle, context] : state.contexts) {
        web_gl_context_delete(web_gl::PageContextOf(context.gl));
        web_gl::DeleteFixedContext(context.gl);
    }
    for (auto& [handle, window] : state.windows) web_window_destroy(HandleNumber(handle));
    state = LayerState{};
    win32_core::ResetCore();
    web_cursor_show(1);
}

uint32_t HandleNumber(const void* handle) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

HWND WindowFromNumber(uint32_t number) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(number));
}

// Every window the core knows in this program is one of this layer's records.
Window* FindWindow(HWND handle) { return static_cast<Window*>(FindRecord(handle)); }

Window* FindWindowByDc(HDC dc) { return static_cast<Window*>(FindRecordByDc(dc)); }

}  // namespace web_layer

void win32_core::ShowNativeWindow(WindowRecord& window, bool shown) {
    // A page window keeps the size it was made with: the page never resizes it.
    web_window_show(web_layer::HandleNumber(window.handle), shown ? 1 : 0);
}

// The page's windows all sit at its corner, and its keys go to the focus window whatever
// the page's own focus: there is nothing to raise or to give the keyboard, and no screen
// saver to hold off.
const win32_core::ScreenSteps& win32_core::NativeScreenSteps() {
    static const ScreenSteps none{nullptr, nullptr, nullptr};
    return none;
}

// Takes the window off the page once the core has forgotten it.
void win32_core::ReleaseNativeWindow(HWND handle) {
    using namespace web_layer;
    web_window_destroy(HandleNumber(handle));
    State().windows.erase(handle);
}

using namespace web_layer;

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int, int, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    const WindowClass* windowClass = CreationClass(className, parent);
    if (!windowClass) return nullptr;
    const RECT frame = FrameInsets(style, menu != nullptr);
    const int clientWidth = std::max<int>(0, width - frame.left - frame.right);
    const int clientHeight = std::max<int>(0, height - frame.top - frame.bottom);
    const HWND handle = NewHandle<HWND>();
    AddNewWindow(State().windows[handle], handle, *windowClass, style, clientWidth, clientHeight);
    // Borderless windows have no title bar; the page places every window at its corner.
    web_window_create(HandleNumber(handle), windowName ? windowName : "",
                      (style & WS_CAPTION) != WS_CAPTION, clientWidth, clientHeight);
    return SendCreationMessages(handle);
}

// The core's records and their bookkeeping: the window index, sending and posting, the
// messages of a window's creation and destruction, and activation and focus.
#include "window/win32_core/core.h"

#include <cctype>

namespace win32_core {
namespace {

WPARAM HandleParam(HWND window) { return static_cast<WPARAM>(reinterpret_cast<uintptr_t>(window)); }

void ActivationChanged() {
    if (auto step = NativeScreenSteps().activationChanged) step();
}

// Removes queued messages of a window that is gone.
void DiscardMessagesOf(HWND window) {
    auto& queue = Core().queue;
    // Without this, PeekMessageA would still hand the program messages for a handle that names no
    // window.
    for (auto it = queue.begin(); it != queue.end();)
        it = it->hwnd == window ? queue.erase(it) : it + 1;
}

// Forgets a window whose destruction messages are delivered, and has the layer release
// its native part.
void ReleaseWindow(HWND handle) {
    CoreState& core = Core();
    // A procedure may destroy its window again while the destruction messages run. The nested call
    // releases it, and the outer one stops here, so the native part is released once.
    if (!FindRecord(handle)) return;
    if (core.activeWindow == handle) core.activeWindow = nullptr;
    if (core.focusWindow == handle) core.focusWindow = nullptr;
    // The index drops its pointer before the layer destroys the record, so FindRecord cannot give
    // a dangling one.
    core.windows.erase(handle);
    DiscardMessagesOf(handle);
    ReleaseNativeWindow(handle);
}

}  // namespace

CoreState& Core() {
    static CoreState core;
    return core;
}

void ResetCore() { Core() = CoreState{}; }

uintptr_t NextHandleValue() {
    // Kept outside CoreState, so ResetCore does not restart the numbering. The first handle is
    // 0x1004, the next 0x1008.
    static uintptr_t last = 0x1000;
    return last += 4;
}

std::string ClassKey(LPCSTR name) {
    std::string key(name);
    // tolower is undefined for negative values, which a plain char above 0x7F may have.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

WindowClass* FindClass(LPCSTR name) {
    // Win32 passes an atom as a pointer value of at most 0xFFFF, which must be turned away before
    // ClassKey reads it as a string.
    if (!name || reinterpret_cast<uintptr_t>(name) <= 0xFFFF) return nullptr;
    auto& classes = Core().classes;
    auto it = classes.find(ClassKey(name));
    return it == classes.end() ? nullptr : &it->second;
}

const WindowClass* CreationClass(LPCSTR className, HWND parent) {
    if (parent && !FindRecord(parent)) return nullptr;
    return FindClass(className);
}

void AddNewWindow(WindowRecord& record, HWND handle, const WindowClass& windowClass, DWORD style,
                  int clientWidth, int clientHeight) {
    record.handle = handle;
    record.dc = NewHandle<HDC>();
    record.proc = windowClass.info.lpfnWndProc;
    record.classKey = ClassKey(windowClass.name.c_str());
    record.style = style;
    record.clientWidth = clientWidth;
    record.clientHeight = clientHeight;
    // The map keeps the record's address, so the layer must not move the record until
    // ReleaseWindow has run.
    Core().windows[handle] = &record;
}

WindowRecord* FindRecord(HWND handle) {
    auto& windows = Core().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second;
}

WindowRecord* FindRecordByDc(HDC dc) {
    if (!dc) return nullptr;
    for (auto& [handle, window] : Core().windows)
        if (window->dc == dc) return window;
    return nullptr;
}

WindowRecord* FindDrawableRecord(HDC dc) {
    WindowRecord* window = FindRecordByDc(dc);
    return window && window->pixelFormatSet ? window : nullptr;
}

LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = FindRecord(handle);
    if (!window || !window->proc) return 0;
    WNDPROC proc = window->proc;  // the record may be gone once the procedure returns
    return proc(handle, message, wParam, lParam);
}

// Each message may run code that destroys the window, so the record is looked up again after
// WM_CREATE and after WM_SIZE instead of being held across them. A class without a procedure fails
// at WM_NCCREATE, because Send gives 0 for it.
HWND SendCreationMessages(HWND handle) {
    // NOTE: lParam carries no CREATESTRUCT: message parameters are 32 bits here, as the
    // viewer's procedure expects them, and cannot hold a pointer on a 64-bit host.
    if (!Send(handle, WM_NCCREATE, 0, 0)) {
        // A window refused this early gets no WM_DESTROY, only WM_NCDESTROY. One refused at
        // WM_CREATE goes through DestroyWindow.
        Send(handle, WM_NCDESTROY, 0, 0);
        ReleaseWindow(handle);
        return nullptr;
    }
    if (Send(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    WindowRecord* window = FindRecord(handle);
    if (!window) return nullptr;  // its procedure destroyed it
    Send(handle, WM_SIZE, SIZE_RESTORED, SizeLParam(window->clientWidth, window->clientHeight));
    return FindRecord(handle) ? handle : nullptr;
}

// The record must stay in the index until both messages are sent, since Send finds the procedure
// through it.
void SendDestructionMessages(HWND handle) {
    DeactivateWindow(handle, Delivery::Send);
    // Deactivation already takes the focus from an active window; this covers one that has the
    // focus without being active.
    if (Core().focusWindow == handle) FocusWindow(nullptr, Delivery::Send);
    Send(handle, WM_DESTROY, 0, 0);
    Send(handle, WM_NCDESTROY, 0, 0);
    ReleaseWindow(handle);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Core().queue.push_back(StampedMessage(window, message, wParam, lParam));
}

void Deliver(Delivery how, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (how == Delivery::Send)
        Send(window, message, wParam, lParam);
    else
        Post(window, message, wParam, lParam);
}

void FocusWindow(HWND handle, Delivery how) {
    CoreState& core = Core();
    HWND previous = core.focusWindow;
    if (previous == handle) return;
    // Set before the messages go out, so a procedure that asks for the focus sees the new state.
    // Moving it from 0x1004 to 0x100C sends WM_KILLFOCUS to 0x1004 with wParam 0x100C, then
    // WM_SETFOCUS to 0x100C with wParam 0x1004.
    core.focusWindow = handle;
    if (previous) Deliver(how, previous, WM_KILLFOCUS, HandleParam(handle), 0);
    if (handle) Deliver(how, handle, WM_SETFOCUS, HandleParam(previous), 0);
}

void ActivateWindow(HWND handle, Delivery how) {
    CoreState& core = Core();
    if (core.activeWindow == handle) return;
    HWND previous = core.activeWindow;
    if (previous) DeactivateWindow(previous, how);
    // Looked up only after the previous window's deactivation, whose procedure may have destroyed
    // this one. For a handle without a record, the previous window is still deactivated and none
    // becomes active.
    WindowRecord* window = FindRecord(handle);
    if (!window) return;
    core.activeWindow = handle;
    // Read before WM_ACTIVATE is delivered, because the record may be gone afterwards.
    bool minimized = window->sizeKind == SIZE_MINIMIZED;
    Deliver(how, handle, WM_ACTIVATE, ActivateWParam(WA_ACTIVE, minimized),
            static_cast<LPARAM>(HandleParam(previous)));
    // Activation gives the window the keyboard focus unless it is minimised.
    if (!minimized && core.activeWindow == handle) FocusWindow(handle, how);
    // Switching between two windows runs this step twice: in DeactivateWindow with no window
    // active, then here.
    ActivationChanged();
}

void DeactivateWindow(HWND handle, Delivery how) {
    CoreState& core = Core();
    if (core.activeWindow != handle) return;
    // Cleared before WM_ACTIVATE, so a nested call for the same window returns at once and the
    // message is not repeated.
    core.activeWindow = nullptr;
    WindowRecord* window = FindRecord(handle);
    bool minimized = window && window->sizeKind == SIZE_MINIMIZED;
    Deliver(how, handle, WM_ACTIVATE, ActivateWParam(WA_INACTIVE, minimized), 0);
    if (core.focusWindow == handle) FocusWindow(nullptr, how);
    ActivationChanged();
}

bool TakeQueuedMessage(MSG* msg) {
    auto& queue = Core().queue;
    if (queue.empty()) return false;
    *msg = queue.front();
    queue.pop_front();
    return true;
}

}  // namespace win32_core

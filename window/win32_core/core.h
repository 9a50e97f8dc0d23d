// The part of our Win32 that is the same whatever it is laid over. Plain records and
// functions over window/platform.h; nothing here includes a platform's headers.
//
// What the core gives, and where:
//   stock.cpp         GetModuleHandleA (the program only), LoadIconA (IDI_WINLOGO only),
//                     LoadCursorA (IDC_ARROW only), ShowCursor (Win32's display count)
//   window_calls.cpp  RegisterClassA, UnregisterClassA (by name, not while a window of
//                     the class lives), AdjustWindowRectEx, GetFocus, GetDC, ReleaseDC
//                     (the window's own DC), DefWindowProcA (WM_CLOSE destroys; Alt+F4
//                     closes)
//   showing.cpp       DestroyWindow (deactivation, WM_DESTROY, WM_NCDESTROY), ShowWindow
//                     (SW_SHOW: WM_SHOWWINDOW, activation, the first WM_SIZE),
//                     SetForegroundWindow, SetFocus, around the layer's native steps
//   pixel_format.cpp  ChoosePixelFormat and SetPixelFormat (the layer's one format,
//                     index 1, set once per window)
//   messages.cpp      PeekMessageA (never waits; WM_QUIT after what is queued),
//                     TranslateMessage, DispatchMessageA, PostQuitMessage
//   core.cpp          the windows' records and handles, activation and focus with their
//                     messages, the messages of a window's creation and destruction,
//                     the queue
//   rules.cpp         WM_SIZE's and WM_ACTIVATE's parameters, the key message a
//                     keystroke becomes, the pixel-format match (rules.h)
//   boxes.cpp         MessageBoxA's modal loop around a layer's own box, and how a box
//                     answers keys, clicks and its close (boxes.h)
//   frame_metrics.h   the frame Win32 draws around a client area (the tests' fake too)
//
// What it leaves to a layer (window/sdl/, window/web/): CreateWindowExA, which makes the
// native window, extends WindowRecord with its own record and adds it here; the WGL
// calls and SwapBuffers; ChangeDisplaySettingsA; MessageBoxA (its box's native steps,
// boxes.h); main; and the functions declared at the end of this file: the native steps
// of the calls above.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "window/platform.h"
#include "window/win32_core/rules.h"

namespace win32_core {

struct WindowClass {
    std::string name;
    WNDCLASSA info;  // info.lpszClassName points at `name`
};

// What Win32 keeps of a window, whatever draws it.
struct WindowRecord {
    HWND handle = nullptr;
    HDC dc = nullptr;  // the private DC, one per window
    WNDPROC proc = nullptr;
    std::string classKey;  // the key of its class in CoreState::classes
    DWORD style = 0;
    bool pixelFormatSet = false;
    bool visible = false;
    bool shownBefore = false;
    bool destroying = false;
    WORD sizeKind = SIZE_RESTORED;  // only a layer with minimising changes it
    int ownedBoxes = 0;             // open message boxes it owns: disabled while any is
    int clientWidth = 0;
    int clientHeight = 0;
};

// What Win32 keeps for a process, but for its platform's part.
struct CoreState {
    std::map<std::string, WindowClass> classes;  // keyed by lower-case name
    int classesRegistered = 0;                   // gives each registration its atom
    // The live windows by handle. The records are the layer's (it extends WindowRecord and
    // owns them); the core finds them here without knowing their layer.
    std::map<HWND, WindowRecord*> windows;
    std::deque<MSG> queue;  // posted messages and the platform's events, in order
    bool quitPosted = false;
    int quitCode = 0;
    HWND activeWindow = nullptr;
    HWND focusWindow = nullptr;
    int openBoxes = 0;    // message boxes open, nested in each other's modal loops
    int cursorCount = 0;  // ShowCursor's display count: the cursor shows while >= 0
};

CoreState& Core();

// Handles of every kind are numbers from one counter, never reused, so that a stale one
// names nothing: small even numbers that fit a 32-bit message parameter (WM_SETFOCUS
// carries a window handle).
uintptr_t NextHandleValue();
template <typename Handle>
Handle NewHandle() {
    return reinterpret_cast<Handle>(NextHandleValue());
}

// A layer's record by its handle in the map that owns it; null for one it does not hold.
template <typename Handle, typename Record>
Record* FindIn(std::map<Handle, Record>& records, Handle handle) {
    auto it = records.find(handle);
    return it == records.end() ? nullptr : &it->second;
}

// Forgets every class, window and message: the core as at process start. The layer
// destroys its own records and native windows first.
void ResetCore();

// The key a class is kept by: Win32 compares class names without case.
std::string ClassKey(LPCSTR name);

// A registered class by name. No atoms are given out to name a class by, so an integer
// in place of a name finds none.
WindowClass* FindClass(LPCSTR name);

// The class CreateWindowExA makes a window of; null when it must fail: no class of that
// name, or a parent that is no window (child windows are not offered: a parent is only
// checked).
const WindowClass* CreationClass(LPCSTR className, HWND parent);

// Fills what Win32 keeps of a new window, from its class and style, and adds it: from
// then on it is found by its handle and DC. The layer owns the record and fills its
// own part. The core forgets it once the destruction messages are delivered.
void AddNewWindow(WindowRecord& record, HWND handle, const WindowClass& windowClass, DWORD style,
                  int clientWidth, int clientHeight);
WindowRecord* FindRecord(HWND handle);
WindowRecord* FindRecordByDc(HDC dc);
// The window of a DC a rendering context can be used with: one with its pixel format.
WindowRecord* FindDrawableRecord(HDC dc);

// Calls the window's procedure at once, as Win32's SendMessage does; 0 for a handle
// that names no window.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts a message at the end of the queue PeekMessageA takes from.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// How activation and size messages reach the window procedure: at once while a Win32
// call runs (Send), or through the queue for what the platform reports (Post).
enum class Delivery { Send, Post };
void Deliver(Delivery how, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Activation and focus, with the messages Win32 sends for them.
void ActivateWindow(HWND window, Delivery how);
void DeactivateWindow(HWND window, Delivery how);
// Gives the keyboard focus to a window of ours or to none.
void FocusWindow(HWND window, Delivery how);

// What CreateWindowExA sends to a window the layer has just made and added: WM_NCCREATE,
// WM_CREATE, then WM_SIZE with its client size. The handle, or null when the procedure
// refused the window or destroyed it meanwhile; the window is gone then.
HWND SendCreationMessages(HWND handle);

// What DestroyWindow does once the layer has marked the window destroying and taken it
// off the screen: deactivation, the loss of the focus, WM_DESTROY, WM_NCDESTROY, and the
// release.
void SendDestructionMessages(HWND handle);

// Takes the next queued message (WM_QUIT's flag excluded); false when none is queued.
bool TakeQueuedMessage(MSG* msg);

// Given by each layer, once:

// A message as the platform stamps it now: its time and the cursor's position.
MSG StampedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Converts the platform's pending events into queued messages, without waiting.
void PumpEvents();

// Destroys the window's native part and the layer's record of it; called once the core
// has forgotten the window.
void ReleaseNativeWindow(HWND window);

// Shows or hides the platform's cursor, as the display count says.
void ShowNativeCursor(bool shown);

// Shows or hides the window's native part. Showing brings the record's client size up
// to what the platform gave the window (a fullscreen one takes the display's).
void ShowNativeWindow(WindowRecord& window, bool shown);

// The one pixel format the window can be given (its index is 1); false when it has none.
bool OfferedFormatOf(const WindowRecord& window, OfferedFormat* format);

// The steps of the window calls that a platform may have, each null where the platform
// has nothing to do.
struct ScreenSteps {
    void (*raise)(HWND window);         // to the top of the screen
    void (*takeKeyboard)(HWND window);  // the platform's own keyboard focus
    void (*activationChanged)();        // after the active window changed
};
const ScreenSteps& NativeScreenSteps();

}  // namespace win32_core

// A scriptable fake of the platform layer: every function that window/platform.h declares
// for our own layer (WinMain aside, which is the program's). It records each call in order
// as a readable line, answers as a test has scripted, and keeps handles and their owners
// the way Win32 does, so tests can check that each resource is acquired once and released
// once, in order.
//
// The log's lines, with handles named by kind and number from 1 since the last Reset:
//   "GetModuleHandleA null"            "LoadIconA null 32517"   "LoadCursorA null 32512"
//   "RegisterClassA OpenGL"            "UnregisterClassA OpenGL"
//   "ChangeDisplaySettingsA 640x480x16 flags=4"   "ChangeDisplaySettingsA null flags=0"
//   "ShowCursor 0"                     "AdjustWindowRectEx 0,0,640,480 style=0xcf0000 ex=0x40100"
//   "CreateWindowExA OpenGL \"Velmora 2\" style=0x86000000 ex=0x40000 at 0,0 640x480"
//   "ShowWindow hwnd1 5"  "SetForegroundWindow hwnd1"  "SetFocus hwnd1"  "GetFocus"
//   "GetDC hwnd1"  "ReleaseDC hwnd1 hdc1"  "ChoosePixelFormat hdc1"  "SetPixelFormat hdc1 3"
//   "wglCreateContext hdc1"  "wglMakeCurrent hdc1 hglrc1"  "wglMakeCurrent null null"
//   "wglDeleteContext hglrc1"  "SwapBuffers hdc1"  "DestroyWindow hwnd1"
//   "PeekMessageA empty"  "PeekMessageA hwnd1 0x0100 w=0x26 l=0x0"
//   "TranslateMessage 0x0100"  "DispatchMessageA hwnd1 0x0100 w=0x26 l=0x0"
//   "PostQuitMessage 0"  "DefWindowProcA hwnd1 0x0112 w=0xf141 l=0x0"
//   "MessageBoxA \"ERROR\" \"Window Creation Error.\" 0x30"
//   "sent hwnd1 0x0005 w=0x0 l=0x1e00280"   (a message the fake delivers nested in a call)
//
// Behaviour worth knowing:
// - Classes: RegisterClassA fails on a name already registered, UnregisterClassA on one not
//   registered, with another instance, or while a window of the class exists.
// - CreateWindowExA needs a registered class; each window, device context and rendering
//   context gets a fresh handle. GetDC gives a class-owned window's DC again until released.
//   SetPixelFormat succeeds once per window; wglCreateContext needs the format set.
// - AdjustWindowRectEx adds a frame of 8 pixels and a caption of 23 for WS_OVERLAPPEDWINDOW,
//   nothing for WS_POPUP.
// - PeekMessageA hands out the scripted queue in order (messages for the newest live window
//   unless addressed to the thread); a scripted idle pass or an empty queue gives FALSE.
//   A posted quit comes out once no message is ahead of it, as on Win32.
// - TranslateMessage makes no character messages, as the SDL layer makes none.
// - DefWindowProcA answers WM_CLOSE by destroying the window, as Win32's default does.
// - Guard, so that no test can hang: once the script has run out, PeekMessageA allows
//   SetIdleGuard(n) idle passes (kDefaultIdleGuard until set) and then hands out WM_QUIT
//   with kRunawayExitCode; so does every PeekMessageA past kPeekGuard calls. A loop
//   that still goes on after that aborts the test program.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "window/platform.h"

namespace fake_platform {

// ---- What was called ----

// Every call since the last Reset, in order.
std::vector<std::string>& Log();
// The lines of Log() whose first word is one of `functions` (function names, or "sent").
std::vector<std::string> LogOf(const std::vector<std::string>& functions);
// How many times `function` was called since the last Reset.
int CallCount(const std::string& function);
// Called after every line is added, with that line: lets a test look at other state
// (the GL recorder, viewerState) at a given point of the run.
void SetCallHook(std::function<void(const std::string& line)> hook);

// "hwnd2", "hdc1", "hglrc3", "hinstance", "icon32517", "cursor32512", or "null".
std::string NameOf(const void* handle);

// ---- Scripted failures ----

// The nth next call of `function` (1: the very next one) fails as Win32 reports it: a null
// handle, 0 or FALSE; ChangeDisplaySettingsA gives the refusal code, and a failed
// MessageBoxA shows nothing (Boxes() does not list it) and gives 0.
void FailCall(const std::string& function, int nth = 1);
// The index every successful ChoosePixelFormat gives.
constexpr int kChosenPixelFormat = 3;
// What a failed ChangeDisplaySettingsA returns; DISP_CHANGE_BADMODE until set.
void SetDisplayRefusal(LONG code);
// What DefWindowProcA returns for messages it has no default of its own for; 0 until set.
void SetDefaultResult(LRESULT result);

// ---- Message boxes ----

struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Every message box shown since the last Reset, in order.
std::vector<Box>& Boxes();

// The answer of the next message box; boxes without a queued answer return IDOK for
// MB_OK boxes and IDYES for MB_YESNO boxes.
void QueueBoxAnswer(int answer);

// The window GetFocus reports (SetFocus also sets it).
void SetFocusWindow(HWND window);

// ---- Messages ----

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages the window procedure receives from inside the next call of `function`
// ("CreateWindowExA", "ShowWindow", "SetForegroundWindow", "SetFocus", "DestroyWindow",
// "MessageBoxA"), or inside every call of it. They go to the window the call is about
// (the new one for CreateWindowExA), for a box to the newest live window, if any.
void SendDuring(const std::string& function, std::vector<Message> messages, bool everyCall = false);

// The messages Win32 itself sends from inside its window calls, as the SDL layer sends
// them: WM_NCCREATE, WM_CREATE and WM_SIZE from CreateWindowExA; WM_SHOWWINDOW, then
// activation and focus (WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS), then on the first show
// WM_SIZE, from ShowWindow; activation and focus from SetForegroundWindow and SetFocus;
// deactivation, WM_KILLFOCUS, WM_DESTROY and WM_NCDESTROY from DestroyWindow. Off until
// set: the unit suites script only the messages each test is about; the contract suite
// (tests/contract) turns them on and holds the fake to the layer's rules.
void SendOwnMessages(bool on);

// The queue PeekMessageA hands out, in the order queued.
void QueueMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);  // newest live window
void QueueThreadMessage(UINT message, WPARAM wParam = 0);               // no window
void QueueIdle(int passes = 1);  // PeekMessageA finds nothing, `passes` times
// Runs when PeekMessageA reaches it; no pass of its own.
void QueueAction(std::function<void()> action);

constexpr int kRunawayExitCode = 86;  // the wParam of a guard's WM_QUIT
constexpr int kDefaultIdleGuard = 20;
constexpr int kPeekGuard = 100000;
void SetIdleGuard(int idlePassesAfterScript);
bool GuardTripped();

// ---- What is held now ----

struct WindowRecord {
    HWND handle;
    std::string className;
    std::string title;
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    LPVOID param;
    WNDPROC procedure;  // the class's, taken at creation as Win32 does
    UINT classStyle;
    int pixelFormat;  // 0 until SetPixelFormat
    bool alive;
    bool visible;
};
// Every window created since the last Reset, in order of creation.
const std::vector<WindowRecord>& Windows();

// Every class registered since the last Reset; fields.lpszClassName points at name.
struct ClassRecord {
    WNDCLASSA fields;
    std::string name;
};
const std::deque<ClassRecord>& RegisteredClasses();
bool ClassRegistered(const std::string& name);

// The record handed to each ChoosePixelFormat and SetPixelFormat call.
struct FormatCall {
    std::string function;
    const PIXELFORMATDESCRIPTOR* pointer;
    PIXELFORMATDESCRIPTOR fields;
};
const std::vector<FormatCall>& FormatCalls();

// Each mode handed to ChangeDisplaySettingsA.
const std::vector<DEVMODEA>& DisplayModeRequests();
bool DisplaySwitched();    // a mode is in force that has not been given back
int CursorDisplayCount();  // ShowCursor's counter: 0 at start, the cursor shows while >= 0

int LiveWindowCount();
int LiveDeviceContextCount();
int LiveRenderContextCount();
HGLRC CurrentContext();

// Forgets everything above: log, scripts, handles, classes, display, boxes, focus, guards.
void Reset();

}  // namespace fake_platform

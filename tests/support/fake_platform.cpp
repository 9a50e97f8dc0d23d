/*
 * Plays the Win32 window, message, display-mode and WGL calls for tests, without a display. One
 * global record holds the script a test sets up beforehand, the state of the pretended system and
 * the log the test reads afterwards. Platform calls pass through Called, which counts and logs
 * them, runs the test's hook and says whether this call is scripted to fail; they then look their
 * handles up in the records and refuse dead or foreign ones. Window procedures get messages from
 * the queue through PeekMessageA and DispatchMessageA, or directly from inside window calls. Reset
 * has to separate tests, since everything else accumulates.
 */
#include "support/fake_platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "window/win32_core/frame_metrics.h"

using namespace fake_platform;

namespace {

// Handles are numbers, never dereferenced: the kind in the top byte, then 1, 2, 3, ...
enum HandleKind : uintptr_t { kWindow = 1, kDc, kContext, kInstance, kIcon, kCursor };
// Window 2 is 0x01000002: kind 1 above the low 24 bits, number 2 in them. Kinds start at 1, so no
// handle made here is null.
constexpr uintptr_t kKindShift = 24;
constexpr uintptr_t kNumberMask = (uintptr_t{1} << kKindShift) - 1;

// A loop that ignores WM_QUIT would never end the test, so the process is aborted on peek 1001,
// counted from the one that trips the guard.
constexpr int kPeeksAfterGuardBeforeAbort = 1000;

// Records are marked dead and stay in their vector, because a handle's number is its position plus
// one. Erasing one would make later handles name the wrong record.
struct DcRecord {
    HWND window;
    bool alive;
};

struct ContextRecord {
    HDC dc;
    bool alive;
};

// The message counts for the two message kinds and the action for Action alone; an Idle entry
// makes one removing peek find the queue empty.
struct QueueEntry {
    enum class Kind { WindowMessage, ThreadMessage, Idle, Action } kind;
    Message message;
    std::function<void()> action;
};

struct Fake {
    std::vector<std::string> log;
    std::map<std::string, int> callCounts;
    std::map<std::string, std::set<int>> failingCalls;  // by call number
    // Runs after each new log line, so a test can step in at an exact point of the sequence.
    std::function<void(const std::string&)> hook;
    LONG displayRefusal = DISP_CHANGE_BADMODE;
    LRESULT defaultResult = 0;

    std::vector<Box> boxes;
    std::deque<int> boxAnswers;
    HWND focus = nullptr;
    // While this is off, window calls deliver only what the test scripted, and activation does
    // nothing.
    bool ownMessages = false;
    HWND active = nullptr;
    std::set<HWND> shown;  // windows shown at least once

    // Each inner list belongs to one coming call of the function and is used up by it; sendAlways
    // below is delivered on every call.
    std::map<std::string, std::deque<std::vector<Message>>> sendOnce;
    std::map<std::string, std::vector<Message>> sendAlways;
    std::deque<QueueEntry> queue;
    bool quitPosted = false;
    int quitCode = 0;
    int idleGuard = kDefaultIdleGuard;
    // Counts the empty peeks made once the queue has run out. Only Reset sets it back, so queueing
    // more later does not renew the allowance.
    int idleAfterScript = 0;
    int peeks = 0;
    bool guardTripped = false;
    int peeksAfterGuard = 0;

    // Creating a window may reallocate this vector, so a pointer to a record must not be kept
    // across anything that can run a window procedure.
    std::vector<WindowRecord> windows;
    std::map<std::string, ClassRecord> classes;
    // A deque keeps its elements in place as it grows, which the class name pointers set in
    // RegisterClassA depend on.
    std::deque<ClassRecord> classHistory;
    std::vector<DcRecord> dcs;
    std::vector<ContextRecord> contexts;
    std::vector<FormatCall> formatCalls;
    std::vector<DEVMODEA> modes;
    bool displaySwitched = false;
    int cursorCount = 0;
    HGLRC current = nullptr;
};

Fake fake;

// ---- Handles ----

template <typename Handle>
Handle MakeHandle(HandleKind kind, size_t number) {
    return reinterpret_cast<Handle>((uintptr_t{kind} << kKindShift) | number);
}

uintptr_t KindOf(const void* handle) { return reinterpret_cast<uintptr_t>(handle) >> kKindShift; }
size_t NumberOf(const void* handle) { return reinterpret_cast<uintptr_t>(handle) & kNumberMask; }

// The record of a handle of that kind, dead or alive; null for anything else.
template <typename Record>
Record* Find(std::vector<Record>& records, HandleKind kind, const void* handle) {
    // The kind is compared first, so a device context passed as a window finds nothing even when
    // their numbers agree. Number 0 and numbers past the end are refused too.
    if (!handle || KindOf(handle) != kind) return nullptr;
    const size_t n = NumberOf(handle);
    return n >= 1 && n <= records.size() ? &records[n - 1] : nullptr;
}

WindowRecord* LiveWindow(HWND window) {
    WindowRecord* w = Find(fake.windows, kWindow, window);
    return w && w->alive ? w : nullptr;
}

DcRecord* LiveDc(HDC dc) {
    DcRecord* d = Find(fake.dcs, kDc, dc);
    return d && d->alive ? d : nullptr;
}

ContextRecord* LiveContext(HGLRC context) {
    ContextRecord* c = Find(fake.contexts, kContext, context);
    return c && c->alive ? c : nullptr;
}

// The search runs backwards, so the window created last wins while it lives, then the one before
// it.
HWND NewestLiveWindow() {
    for (auto w = fake.windows.rbegin(); w != fake.windows.rend(); ++w)
        if (w->alive) return w->handle;
    return nullptr;
}

// ---- The log ----

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

std::string MessageId(UINT message) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%04x", static_cast<unsigned>(message));
    return id;
}

std::string Describe(const Message& m) {
    return MessageId(m.message) + " w=" + Hex(static_cast<uint32_t>(m.wParam)) +
           " l=" + Hex(static_cast<uint32_t>(m.lParam));
}

std::string Describe(const MSG& m) {
    return NameOf(m.hwnd) + " " + Describe(Message{m.message, m.wParam, m.lParam});
}

std::string Quoted(LPCSTR text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

// "32517" for an integer resource, the name otherwise.
std::string ResourceName(LPCSTR name) {
    // Win32 passes integer resources as pointers below 0x10000; reading such a value as a string
    // would crash.
    const uintptr_t value = reinterpret_cast<uintptr_t>(name);
    return value < 0x10000 ? std::to_string(value) : std::string(name);
}

void AddLine(const std::string& line) {
    fake.log.push_back(line);
    // A hook that makes platform calls adds lines of its own and so is entered again; it has to
    // stop that recursion itself.
    if (fake.hook) fake.hook(line);
}

// Logs and counts the call; true when the test scripted this call to fail.
bool Called(const std::string& function, const std::string& args = "") {
    // The number is taken before the hook runs, so CallCount read from inside the hook already
    // includes this call.
    const int number = ++fake.callCounts[function];
    AddLine(args.empty() ? function : function + " " + args);
    auto failing = fake.failingCalls.find(function);
    // erase returns 1 only when this number was listed and removes it, so each scripted failure
    // happens once.
    return failing != fake.failingCalls.end() && failing->second.erase(number) > 0;
}

// ---- Messages to the window procedure ----

LRESULT CallProcedure(HWND window, const Message& m) {
    const WindowRecord* w = LiveWindow(window);
    // A dead or null window, or a class without a procedure, answers 0 and nothing is run.
    if (!w || !w->procedure) return 0;
    const WNDPROC procedure = w->procedure;  // the record may move while it runs
    return procedure(window, m.message, m.wParam, m.lParam);
}

// Delivers what the test scripted for this call of `function`, as Win32 sends messages
// from inside its window calls.
void SendScripted(const std::string& function, HWND window) {
    // The messages are gathered in a local copy, because a procedure may call the same function
    // again or script more while they are delivered. The list for this call comes first, then the
    // standing ones.
    std::vector<Message> messages;
    auto once = fake.sendOnce.find(function);
    if (once != fake.sendOnce.end() && !once->second.empty()) {
        messages = once->second.front();
        once->second.pop_front();
    }
    auto always = fake.sendAlways.find(function);
    if (always != fake.sendAlways.end())
        messages.insert(messages.end(), always->second.begin(), always->second.end());
    for (const Message& m : messages) {
        // An earlier message may have destroyed the window, and the rest are then dropped. A null
        // window ends here too, but its one-time list has already been used up.
        if (!LiveWindow(window)) return;
        AddLine("sent " + NameOf(window) + " " + Describe(m));
        CallProcedure(window, m);
    }
}

// Win32's own messages, when the test asked for them; the result of the procedure.
LRESULT SendOwn(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    // Returns 0 without a log line when the test did not ask for these messages or the window is
    // gone.
    if (!fake.ownMessages || !LiveWindow(window)) return 0;
    const Message m{message, wParam, lParam};
    AddLine("sent " + NameOf(window) + " " + Describe(m));
    return CallProcedure(window, m);
}

WPARAM HandleParam(HWND window) { return static_cast<WPARAM>(reinterpret_cast<uintptr_t>(window)); }

void Focus(HWND window) {
    const HWND previous = fake.focus;
    if (previous == window) return;
    // The new focus is stored before either message goes out, so GetFocus called from the
    // WM_KILLFOCUS handler already gives the new window. Each message carries the other window in
    // wParam.
    fake.focus = window;
    if (previous) SendOwn(previous, WM_KILLFOCUS, HandleParam(window));
    if (window) SendOwn(window, WM_SETFOCUS, HandleParam(previous));
}

// Activation gives the window the keyboard focus, as it does on Win32.
void Activate(HWND window) {
    // Returning early for the active window keeps repeated ShowWindow or SetFocus calls from
    // sending WM_ACTIVATE again.
    if (!fake.ownMessages || fake.active == window) return;
    const HWND previous = fake.active;
    fake.active = window;
    if (previous)
        SendOwn(previous, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(HandleParam(window)));
    // The order a procedure sees is: the old window inactive, the new one active, then the focus
    // lost and gained.
    SendOwn(window, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(HandleParam(previous)));
    Focus(window);
}

// ---- The queue ----

BOOL HandOut(MSG* out, HWND window, const Message& m, const std::string& note = "") {
    *out = MSG{};
    out->hwnd = window;
    out->message = m.message;
    out->wParam = m.wParam;
    out->lParam = m.lParam;
    // The result is dropped, so FailCall cannot change what a peek returns.
    Called("PeekMessageA", Describe(*out) + note);
    return TRUE;
}

// Once tripped, the guard answers all later peeks with WM_QUIT and kRunawayExitCode, so a runaway
// loop can end by its normal path and the test can tell why.
BOOL TripGuard(MSG* out) {
    fake.guardTripped = true;
    if (++fake.peeksAfterGuard > kPeeksAfterGuardBeforeAbort) {
        std::fprintf(stderr, "fake platform: the loop goes on after WM_QUIT; aborting\n");
        std::abort();
    }
    return HandOut(out, nullptr, Message{WM_QUIT, kRunawayExitCode, 0}, " guard");
}

}  // namespace

// ---- The test's side ----

namespace fake_platform {

std::vector<std::string>& Log() { return fake.log; }

std::vector<std::string> LogOf(const std::vector<std::string>& functions) {
    std::vector<std::string> lines;
    for (const std::string& line : fake.log) {
        // Lines are matched by their first word, so asking for "sent" gives the messages delivered
        // directly. A line without a space is its own first word.
        const std::string first = line.substr(0, line.find(' '));
        for (const std::string& f : functions)
            if (first == f) lines.push_back(line);
    }
    return lines;
}

int CallCount(const std::string& function) {
    auto it = fake.callCounts.find(function);
    return it == fake.callCounts.end() ? 0 : it->second;
}

void SetCallHook(std::function<void(const std::string&)> hook) { fake.hook = std::move(hook); }

std::string NameOf(const void* handle) {
    if (!handle) return "null";
    const std::string number = std::to_string(NumberOf(handle));
    switch (KindOf(handle)) {
        case kWindow: return "hwnd" + number;
        case kDc: return "hdc" + number;
        case kContext: return "hglrc" + number;
        case kInstance: return "hinstance";
        case kIcon: return "icon" + number;
        case kCursor: return "cursor" + number;
        default: return "?" + Hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
    }
}

void FailCall(const std::string& function, int nth) {
    // Counts from now: after three calls, nth 1 fails the fourth.
    fake.failingCalls[function].insert(CallCount(function) + nth);
}
void SetDisplayRefusal(LONG code) { fake.displayRefusal = code; }
void SetDefaultResult(LRESULT result) { fake.defaultResult = result; }

std::vector<Box>& Boxes() { return fake.boxes; }
void QueueBoxAnswer(int answer) { fake.boxAnswers.push_back(answer); }
// Sets the focus silently; no window gets WM_SETFOCUS or WM_KILLFOCUS, even with own messages on.
void SetFocusWindow(HWND window) { fake.focus = window; }
void SendOwnMessages(bool on) { fake.ownMessages = on; }

void SendDuring(const std::string& function, std::vector<Message> messages, bool everyCall) {
    if (everyCall) {
        // Standing messages from several requests are joined into one list. One-time requests stay
        // apart: the first serves the next call, the second the call after it, and an empty list
        // lets a call pass without any.
        auto& always = fake.sendAlways[function];
        always.insert(always.end(), messages.begin(), messages.end());
    } else {
        fake.sendOnce[function].push_back(std::move(messages));
    }
}

void QueueMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // No window is stored; the target is chosen when the message is peeked, so messages may be
    // queued before the window exists.
    fake.queue.push_back({QueueEntry::Kind::WindowMessage, {message, wParam, lParam}, {}});
}
void QueueThreadMessage(UINT message, WPARAM wParam) {
    // Handed out with a null window, so dispatching it reaches no procedure.
    fake.queue.push_back({QueueEntry::Kind::ThreadMessage, {message, wParam, 0}, {}});
}
void QueueIdle(int passes) {
    for (int i = 0; i < passes; ++i) fake.queue.push_back({QueueEntry::Kind::Idle, {0, 0, 0}, {}});
}
void QueueAction(std::function<void()> action) {
    fake.queue.push_back({QueueEntry::Kind::Action, {0, 0, 0}, std::move(action)});
}

void SetIdleGuard(int idlePassesAfterScript) { fake.idleGuard = idlePassesAfterScript; }
bool GuardTripped() { return fake.guardTripped; }

const std::vector<WindowRecord>& Windows() { return fake.windows; }
const std::deque<ClassRecord>& RegisteredClasses() { return fake.classHistory; }
bool ClassRegistered(const std::string& name) { return fake.classes.count(name) > 0; }
const std::vector<FormatCall>& FormatCalls() { return fake.formatCalls; }
const std::vector<DEVMODEA>& DisplayModeRequests() { return fake.modes; }
bool DisplaySwitched() { return fake.displaySwitched; }
int CursorDisplayCount() { return fake.cursorCount; }

int LiveWindowCount() {
    int n = 0;
    for (const WindowRecord& w : fake.windows) n += w.alive;
    return n;
}
int LiveDeviceContextCount() {
    int n = 0;
    for (const DcRecord& d : fake.dcs) n += d.alive;
    return n;
}
// Destroying a window or releasing its DC does not end a render context; only wglDeleteContext
// lowers this count.
int LiveRenderContextCount() {
    int n = 0;
    for (const ContextRecord& c : fake.contexts) n += c.alive;
    return n;
}
HGLRC CurrentContext() { return fake.current; }

// Clears the hook and the scripts as well as the state. Handle numbers start at 1 again, so a
// handle kept from before may name a new record.
void Reset() { fake = Fake{}; }

}  // namespace fake_platform

// ---- The platform's side ----

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (Called("GetModuleHandleA", moduleName ? moduleName : "null")) return nullptr;
    return MakeHandle<HMODULE>(kInstance, 1);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    const std::string name = ResourceName(iconName);
    if (Called("LoadIconA", NameOf(instance) + " " + name)) return nullptr;
    // The resource's own number becomes the handle's, so icon 32512 is logged as "icon32512".
    return MakeHandle<HICON>(kIcon, reinterpret_cast<uintptr_t>(iconName) & 0xFFFF);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    const std::string name = ResourceName(cursorName);
    if (Called("LoadCursorA", NameOf(instance) + " " + name)) return nullptr;
    return MakeHandle<HCURSOR>(kCursor, reinterpret_cast<uintptr_t>(cursorName) & 0xFFFF);
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    const std::string name = windowClass->lpszClassName;
    // A name that is still registered is refused with 0, as on Win32.
    if (Called("RegisterClassA", name) || fake.classes.count(name)) return 0;
    fake.classHistory.push_back({*windowClass, name});
    ClassRecord& kept = fake.classHistory.back();
    // The caller's name may be a temporary buffer, so the copied fields are pointed at the string
    // kept in the history. The map's copy below points there too and stays valid after the class
    // is unregistered.
    kept.fields.lpszClassName = kept.name.c_str();
    fake.classes[name] = kept;
    // The first class gets 0xC001. The history never shrinks before Reset, so registering a name
    // again gives a new atom.
    return static_cast<ATOM>(0xC000 + fake.classHistory.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    const std::string name = className;
    if (Called("UnregisterClassA", name)) return FALSE;
    auto registered = fake.classes.find(name);
    // The instance must be the one the class was registered with.
    if (registered == fake.classes.end() || registered->second.fields.hInstance != instance)
        return FALSE;
    // Win32 keeps a class while a window of it exists.
    for (const WindowRecord& w : fake.windows)
        if (w.alive && w.className == name) return FALSE;
    fake.classes.erase(registered);
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    std::string args = "null";
    if (mode) {
        args = std::to_string(mode->dmPelsWidth) + "x" + std::to_string(mode->dmPelsHeight) + "x" +
               std::to_string(mode->dmBitsPerPel);
        // Recorded before the outcome is known, so refused requests are listed too.
        fake.modes.push_back(*mode);
    }
    if (Called("ChangeDisplaySettingsA", args + " flags=" + std::to_string(flags)))
        return fake.displayRefusal;
    // A null mode asks for the desktop's own settings back, which ends the switch.
    fake.displaySwitched = mode != nullptr;
    return DISP_CHANGE_SUCCESSFUL;
}

int ShowCursor(BOOL show) {
    Called("ShowCursor", show ? "1" : "0");
    // Win32 keeps a count, not a flag: from 0, one hide gives -1 and two hides need two shows.
    fake.cursorCount += show ? 1 : -1;
    return fake.cursorCount;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    const std::string args = std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                             std::to_string(rect->right) + "," + std::to_string(rect->bottom) +
                             " style=" + Hex(style) + (menu ? " menu" : "") + " ex=" + Hex(exStyle);
    if (Called("AdjustWindowRectEx", args)) return FALSE;
    // The same FrameInsets serves the WM_SIZE messages, so a rectangle grown here and passed to
    // CreateWindowExA reports the client size first asked for. The extended style is only logged.
    const RECT frame = FrameInsets(style, menu);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    const std::string name = className;
    const std::string args = name + " " + Quoted(windowName) + " style=" + Hex(style) +
                             " ex=" + Hex(exStyle) + " at " + std::to_string(x) + "," +
                             std::to_string(y) + " " + std::to_string(width) + "x" +
                             std::to_string(height);
    if (Called("CreateWindowExA", args)) return nullptr;
    auto registered = fake.classes.find(name);
    // An unregistered class fails only after the call has been logged and counted.
    if (registered == fake.classes.end()) return nullptr;

    // Taken before the record is added, so the number equals the new record's position plus one.
    const HWND window = MakeHandle<HWND>(kWindow, fake.windows.size() + 1);
    fake.windows.push_back({window, name, windowName ? windowName : "", style, exStyle, x, y, width,
                            height, parent, menu, instance, param,
                            registered->second.fields.lpfnWndProc, registered->second.fields.style,
                            0, true, false});
    SendScripted("CreateWindowExA", window);
    if (fake.ownMessages) {
        // Both creation messages carry an lParam of 0, so a procedure tested here cannot read a
        // CREATESTRUCT. Their results are not looked at; a creation is undone only by destroying
        // the window.
        SendOwn(window, WM_NCCREATE);
        SendOwn(window, WM_CREATE);
        const RECT frame = FrameInsets(style, menu != nullptr);
        SendOwn(window, WM_SIZE, SIZE_RESTORED,
                MAKELONG(width - frame.left - frame.right, height - frame.top - frame.bottom));
    }
    // A procedure may have destroyed the window during its own creation messages, and the caller
    // must not get a dead handle.
    return LiveWindow(window) ? window : nullptr;
}

BOOL DestroyWindow(HWND window) {
    if (Called("DestroyWindow", NameOf(window)) || !LiveWindow(window)) return FALSE;
    SendScripted("DestroyWindow", window);
    if (fake.ownMessages) {
        // The window loses activation and then focus while it is still alive, so its procedure
        // sees both before WM_DESTROY.
        if (fake.active == window) {
            fake.active = nullptr;
            SendOwn(window, WM_ACTIVATE, WA_INACTIVE);
        }
        if (fake.focus == window) Focus(nullptr);
        SendOwn(window, WM_DESTROY);
        SendOwn(window, WM_NCDESTROY);
    }
    // Looked up afresh, because the messages above ran the procedure, which may have created
    // windows and moved the records.
    WindowRecord* w = LiveWindow(window);
    if (!w) return TRUE;  // destroyed from inside its own messages
    w->alive = false;
    w->visible = false;
    for (DcRecord& d : fake.dcs)
        if (d.window == window) d.alive = false;  // a window's own DC goes with it
    // Without own messages Focus was not called above, so the focus is cleared here.
    if (fake.focus == window) fake.focus = nullptr;
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    if (Called("ShowWindow", NameOf(window) + " " + std::to_string(command))) return FALSE;
    WindowRecord* w = LiveWindow(window);
    if (!w) return FALSE;
    const bool wasVisible = w->visible;
    // Only SW_SHOW has an effect; other commands are logged and leave the window as it was.
    if (command != SW_SHOW) return FALSE;
    w->visible = true;
    SendScripted("ShowWindow", window);
    if (!wasVisible) SendOwn(window, WM_SHOWWINDOW, TRUE);
    Activate(window);
    // The insertion succeeds once for each window, so the WM_SIZE that goes with a first show is
    // not repeated when the window is shown again.
    if (fake.ownMessages && fake.shown.insert(window).second && LiveWindow(window)) {
        const RECT frame = FrameInsets(w->style, w->menu != nullptr);
        SendOwn(
            window, WM_SIZE, SIZE_RESTORED,
            MAKELONG(w->width - frame.left - frame.right, w->height - frame.top - frame.bottom));
    }
    // Win32 returns the earlier visibility, not success: a first show gives FALSE.
    return wasVisible ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window) {
    if (Called("SetForegroundWindow", NameOf(window)) || !LiveWindow(window)) return FALSE;
    SendScripted("SetForegroundWindow", window);
    Activate(window);
    return TRUE;
}

HWND SetFocus(HWND window) {
    if (Called("SetFocus", NameOf(window)) || !LiveWindow(window)) return nullptr;
    // Read before Activate, which may already move the focus; read later, it could be the window
    // itself.
    const HWND previous = fake.focus;
    Activate(window);  // a top-level window is activated first
    // Needed when the window was already active but another had the focus, as Activate then
    // returns early; otherwise Focus finds nothing left to do.
    if (fake.ownMessages)
        Focus(window);
    else
        fake.focus = window;
    SendScripted("SetFocus", window);
    return previous;
}

HWND GetFocus(void) {
    Called("GetFocus");
    return fake.focus;
}

HDC GetDC(HWND window) {
    if (Called("GetDC", NameOf(window))) return nullptr;
    const WindowRecord* w = LiveWindow(window);
    if (!w) return nullptr;
    // A window of a CS_OWNDC class gets its living DC back on each call; other windows get a new
    // record each time, which must be released separately.
    if (w->classStyle & CS_OWNDC)
        for (size_t i = 0; i < fake.dcs.size(); ++i)
            if (fake.dcs[i].alive && fake.dcs[i].window == window)
                return MakeHandle<HDC>(kDc, i + 1);
    fake.dcs.push_back({window, true});
    return MakeHandle<HDC>(kDc, fake.dcs.size());
}

int ReleaseDC(HWND window, HDC dc) {
    if (Called("ReleaseDC", NameOf(window) + " " + NameOf(dc))) return 0;
    DcRecord* d = LiveDc(dc);
    // A DC can be given back only through the window it came from, and only once.
    if (!d || d->window != window) return 0;
    d->alive = false;
    return 1;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format) {
    // Keeps both the address and a copy of the contents, so a test can compare what two calls were
    // given even if the caller changes the structure in between.
    if (format) fake.formatCalls.push_back({"ChoosePixelFormat", format, *format});
    if (Called("ChoosePixelFormat", NameOf(dc)) || !LiveDc(dc) || !format) return 0;
    return kChosenPixelFormat;
}

BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* format) {
    if (format) fake.formatCalls.push_back({"SetPixelFormat", format, *format});
    if (Called("SetPixelFormat", NameOf(dc) + " " + std::to_string(index))) return FALSE;
    const DcRecord* d = LiveDc(dc);
    // The format belongs to the window, not the DC, so it outlasts a released DC and a second
    // attempt through a new DC still fails.
    WindowRecord* w = d ? LiveWindow(d->window) : nullptr;
    // A window's pixel format is set once, for its whole life.
    if (!w || index <= 0 || w->pixelFormat != 0) return FALSE;
    w->pixelFormat = index;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc) {
    if (Called("wglCreateContext", NameOf(dc))) return nullptr;
    const DcRecord* d = LiveDc(dc);
    const WindowRecord* w = d ? LiveWindow(d->window) : nullptr;
    // SetPixelFormat must have succeeded on this window first.
    if (!w || w->pixelFormat == 0) return nullptr;
    fake.contexts.push_back({dc, true});
    return MakeHandle<HGLRC>(kContext, fake.contexts.size());
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    const bool failing = Called("wglMakeCurrent", NameOf(dc) + " " + NameOf(context));
    // WGL leaves no context current after a failed call.
    if (failing || (context && (!LiveContext(context) || !LiveDc(dc)))) {
        fake.current = nullptr;
        return FALSE;
    }
    fake.current = context;
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
    if (Called("wglDeleteContext", NameOf(context))) return FALSE;
    ContextRecord* c = LiveContext(context);
    if (!c) return FALSE;
    c->alive = false;
    // Deleting the current context also leaves none current, so CurrentContext never names one
    // deleted here.
    if (fake.current == context) fake.current = nullptr;
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    if (Called("SwapBuffers", NameOf(dc))) return FALSE;
    const DcRecord* d = LiveDc(dc);
    const WindowRecord* w = d ? LiveWindow(d->window) : nullptr;
    return w && w->pixelFormat != 0 ? TRUE : FALSE;
}

// Ignores the window and range filters; the viewer asks for everything.
BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    // The total is checked apart from the idle guard, because a loop fed with endless messages
    // would never reach an idle pass.
    if (fake.guardTripped || ++fake.peeks > kPeekGuard) return TripGuard(msg);
    // Runs all actions at the head of the queue within this one peek, even without PM_REMOVE, and
    // then goes on to answer it.
    while (!fake.queue.empty() && fake.queue.front().kind == QueueEntry::Kind::Action) {
        // Moved out and popped before it runs, so an action may itself queue entries or peek.
        const std::function<void()> action = std::move(fake.queue.front().action);
        fake.queue.pop_front();
        action();
    }
    if (!fake.queue.empty() && fake.queue.front().kind != QueueEntry::Kind::Idle) {
        const QueueEntry entry = fake.queue.front();
        if (remove) fake.queue.pop_front();
        HWND target = nullptr;
        if (entry.kind == QueueEntry::Kind::WindowMessage) target = NewestLiveWindow();
        return HandOut(msg, target, entry.message);
    }
    // As on Win32, the quit message comes out once no other message is ahead of it.
    if (fake.quitPosted) {
        if (remove) fake.quitPosted = false;
        return HandOut(msg, nullptr, Message{WM_QUIT, static_cast<WPARAM>(fake.quitCode), 0});
    }
    if (!fake.queue.empty()) {
        if (remove) fake.queue.pop_front();
    } else if (++fake.idleAfterScript > fake.idleGuard) {
        return TripGuard(msg);
    }
    Called("PeekMessageA", "empty");
    return FALSE;
}

// Makes no character messages: the viewer's procedure leaves them to the default handling.
BOOL TranslateMessage(const MSG* msg) {
    Called("TranslateMessage", MessageId(msg->message));
    return msg->message == WM_KEYDOWN || msg->message == WM_KEYUP ||
                   msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP
               ? TRUE
               : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    Called("DispatchMessageA", Describe(*msg));
    // Thread messages have a null window, so CallProcedure returns 0 for them.
    return CallProcedure(msg->hwnd, Message{msg->message, msg->wParam, msg->lParam});
}

void PostQuitMessage(int exitCode) {
    Called("PostQuitMessage", std::to_string(exitCode));
    fake.quitPosted = true;
    fake.quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Called("DefWindowProcA", NameOf(window) + " " + Describe(Message{message, wParam, lParam}));
    if (message == WM_CLOSE) {
        DestroyWindow(window);  // Win32's default answer to a close request
        return 0;
    }
    if (message == WM_NCCREATE) return TRUE;  // creation goes on
    return fake.defaultResult;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string args = Quoted(caption) + " " + Quoted(text) + " " + Hex(type);
    if (Called("MessageBoxA", args)) return 0;
    // Reached only by boxes that were shown; one scripted to fail is logged but not listed.
    fake.boxes.push_back({owner, text ? text : "", caption ? caption : "", type});
    // The box's modal loop delivers the window's messages while it is open.
    SendScripted("MessageBoxA", NewestLiveWindow());
    // With Win32's own messages, the loop also delivers what is queued for the windows.
    while (fake.ownMessages && !fake.queue.empty() &&
           fake.queue.front().kind == QueueEntry::Kind::WindowMessage) {
        // Copied before the pop, because the procedure may queue more while it handles the
        // message. An idle entry or an action at the head ends this loop and stays for the next
        // peek.
        const Message m = fake.queue.front().message;
        fake.queue.pop_front();
        SendOwn(NewestLiveWindow(), m.message, m.wParam, m.lParam);
    }
    if (!fake.boxAnswers.empty()) {
        const int answer = fake.boxAnswers.front();
        fake.boxAnswers.pop_front();
        return answer;
    }
    // The low four bits name the button set and the rest are icons and options: 0x24 is a yes/no
    // box with a question icon, masks to 4 and is answered IDYES.
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

// The table of Win32 rules the viewer relies on. Each row is one rule, checked through
// the Win32 calls alone, so that every implementation runs the same rows (see
// win32_contract.h). A row looks only at the messages it names: Win32 itself sends many
// more (WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, ...) in between.
#include "contract/win32_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/viewer_pixel_format.h"

namespace {

using contract::AnswerNextBox;
using contract::UserClosesWindow;

// The same name the Win32 adapter's ResetPlatform unregisters, so a class that a row leaves behind
// does not make the next row's registration fail.
constexpr const char* kClassName = contract::kContractClass;
// Holds the clip flags that CreateWindowExA gets; AdjustWindowRectEx is called with plain
// WS_OVERLAPPEDWINDOW, the same split the viewer makes.
constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

// One call of ContractProc. Messages sent straight to the procedure are recorded just like those
// dispatched from the queue.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool insideBox;  // delivered while MessageBoxA ran
};

// In order of delivery. Rows clear it to separate the messages of one call from those of the calls
// before it.
std::vector<Seen> seen;
// Raised by a row around its MessageBoxA call; ContractProc copies it into each record, which is
// how a nested delivery is told from a later one.
bool insideBox = false;

// Records every message; answers a close request as the viewer does, with the quit
// message, and leaves the rest to the default handling.
LRESULT CALLBACK ContractProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Recorded before it is handled: the default handling of WM_ACTIVATE sets the focus and so
    // re-enters this procedure. Recording afterwards would put WM_SETFOCUS ahead of the
    // WM_ACTIVATE that caused it.
    seen.push_back({window, message, wParam, lParam, insideBox});
    if (message == WM_CLOSE) {
        // The window itself stays alive, so a row can go on using its handle after a close
        // request.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The messages seen since the last clear whose identifiers are among `messages`.
std::vector<UINT> SeenOf(std::vector<UINT> messages) {
    // Keeps the order of arrival and any repeats; the order of the argument plays no part.
    // Comparing the result with a list therefore also fails when a message comes twice.
    std::vector<UINT> out;
    for (const Seen& s : seen)
        if (std::find(messages.begin(), messages.end(), s.message) != messages.end())
            out.push_back(s.message);
    return out;
}

// Null when the message never came. The pointer leads into `seen`, so it is good only until the
// next recorded message or clear: finish with it before any call that may reach ContractProc,
// Drain included.
const Seen* FirstSeen(UINT message) {
    for (const Seen& s : seen)
        if (s.message == message) return &s;
    return nullptr;
}

ATOM RegisterContractClass() {
    WNDCLASSA windowClass{};
    // CS_OWNDC is what lets WholeCycleInOrder expect the same device context from two GetDC calls.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = ContractProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass);
}

// A hidden windowed window whose client area is 640x480, as the viewer makes it.
HWND CreateContractWindow() {
    RECT rect{0, 0, kClientWidth, kClientHeight};
    // Moves the edges outwards, so left and top turn negative and the outer size is a difference
    // of edges. With a frame of 8 at the sides and bottom and 31 at the top, the rectangle becomes
    // -8, -31, 648, 488: a window of 656 x 519 around 640 x 480.
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    return CreateWindowExA(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, kClassName, "Contract",
                           kWindowedStyle, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. After a failure it carries on and may return null.
HWND ShownWindow() {
    EXPECT_NE(RegisterContractClass(), 0);
    HWND window = CreateContractWindow();
    EXPECT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    return window;
}

// Takes and dispatches every message queued now; the messages taken.
std::vector<MSG> Drain() {
    // The bound ends the loop even if handling messages keeps queueing new ones. A quit request is
    // kept as the last element but not dispatched, so callers can look for it at back().
    std::vector<MSG> taken;
    MSG msg;
    while (taken.size() < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        taken.push_back(msg);
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return taken;
}

// ---- The rows ----

// NOTE: Win32 sends a hidden overlapped window its first WM_SIZE when it is shown, not in
// CreateWindowExA, whose documentation names only WM_GETMINMAXINFO, WM_NCCREATE and
// WM_CREATE, and "If the WS_VISIBLE style is specified, CreateWindow sends the window all
// the messages required to activate and show the window"; Wine does so. Our layers send
// it in CreateWindowExA, earlier still; the viewer sets its projection itself once the
// window is shown.
void CreationSendsItsMessages() {
    ASSERT_NE(RegisterContractClass(), 0);
    HWND window = CreateContractWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SeenOf({WM_NCCREATE, WM_CREATE}), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(SeenOf({WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}), std::vector<UINT>{})
        << "created hidden and inactive";
    ShowWindow(window, SW_SHOW);
    // `seen` is not cleared between creation and showing, so a WM_SIZE sent at either point is
    // found.
    const Seen* size = FirstSeen(WM_SIZE);
    ASSERT_NE(size, nullptr) << "a WM_SIZE by the time the window shows";
    EXPECT_EQ(size->window, window);
    EXPECT_EQ(size->wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(size->lParam), kClientWidth) << "the frame of AdjustWindowRectEx taken off";
    EXPECT_EQ(HIWORD(size->lParam), kClientHeight);
}

void ShowingActivatesAndFocuses() {
    ASSERT_NE(RegisterContractClass(), 0);
    HWND window = CreateContractWindow();
    ASSERT_NE(window, nullptr);
    seen.clear();
    // ShowWindow returns whether the window was visible before, not whether the call succeeded.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "it was hidden";
    // WM_KILLFOCUS is asked for but not expected: showing the window must not take the focus away
    // again.
    EXPECT_EQ(SeenOf({WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
    const Seen* shown = FirstSeen(WM_SHOWWINDOW);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->wParam, static_cast<WPARAM>(TRUE));
    const Seen* activate = FirstSeen(WM_ACTIVATE);
    ASSERT_NE(activate, nullptr);
    EXPECT_EQ(LOWORD(activate->wParam), WA_ACTIVE);
    // ViewerWindowProc takes a nonzero high word as minimised, and the idle pass then skips
    // drawing.
    EXPECT_EQ(HIWORD(activate->wParam), 0) << "not minimised: the viewer draws";
    EXPECT_EQ(GetFocus(), window);
    EXPECT_TRUE(ShowWindow(window, SW_SHOW)) << "it was visible";
    EXPECT_NE(SetForegroundWindow(window), FALSE);
    EXPECT_EQ(SetFocus(window), window) << "the previous focus";
}

void DestructionSendsItsMessages() {
    HWND window = ShownWindow();
    // Handles what showing left in the queue, so that the clear below leaves only the messages of
    // the destruction.
    Drain();
    seen.clear();
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(SeenOf({WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}),
              (std::vector<UINT>{WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}));
    const Seen* deactivate = FirstSeen(WM_ACTIVATE);
    ASSERT_NE(deactivate, nullptr);
    EXPECT_EQ(LOWORD(deactivate->wParam), WA_INACTIVE);
    // The viewer's mode toggle destroys its window and goes on in the same frame loop; a quit
    // request caused by the destruction would end the program there.
    EXPECT_EQ(SeenOf({WM_QUIT, WM_CLOSE}), std::vector<UINT>{}) << "destroying ends nothing";

    seen.clear();
    EXPECT_FALSE(DestroyWindow(window)) << "the handle names nothing now";
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    Drain();
    EXPECT_TRUE(seen.empty()) << "nothing reaches a destroyed window";
}

void DefaultHandlingDestroysOnClose() {
    HWND window = ShownWindow();
    seen.clear();
    // Called directly, because ContractProc answers WM_CLOSE itself and never passes it on to the
    // default handling.
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(SeenOf({WM_DESTROY, WM_NCDESTROY}), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(DestroyWindow(window)) << "already destroyed";
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "and no quit request posted";
}

void ClassesAreRegisteredOnce() {
    EXPECT_NE(RegisterContractClass(), 0);
    // The refused call leaves the first registration as it was: one UnregisterClassA removes it
    // and a second finds nothing. The viewer registers its class again at each mode toggle, so it
    // depends on the release before.
    EXPECT_EQ(RegisterContractClass(), 0) << "a name already registered";
    EXPECT_TRUE(UnregisterClassA(kClassName, GetModuleHandleA(nullptr)));
    EXPECT_FALSE(UnregisterClassA(kClassName, GetModuleHandleA(nullptr))) << "gone";
    EXPECT_NE(RegisterContractClass(), 0) << "free again";
}

void ClassStaysWhileAWindowLives() {
    ASSERT_NE(RegisterContractClass(), 0);
    HWND window = CreateContractWindow();
    ASSERT_NE(window, nullptr);
    // This is why DestroyRenderWindow destroys the window before it unregisters the class.
    EXPECT_FALSE(UnregisterClassA(kClassName, GetModuleHandleA(nullptr)));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA(kClassName, GetModuleHandleA(nullptr)));
}

// NOTE: "Once a window's pixel format is set, it cannot be changed" (SetPixelFormat's
// documentation). Setting the same format again is left out: Wine accepts it, our layers
// refuse it, and the viewer sets a window's format once.
void PixelFormatIsSetOnce() {
    HWND window = ShownWindow();
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    const PIXELFORMATDESCRIPTOR format = ViewerPixelFormat();
    int index = ChoosePixelFormat(dc, &format);
    // Format indices start at 1; 0 means that none was found.
    ASSERT_GT(index, 0);
    EXPECT_TRUE(SetPixelFormat(dc, index, &format));
    EXPECT_FALSE(SetPixelFormat(dc, index + 1, &format)) << "a window's format is set for good";
}

void ContextNeedsThePixelFormat() {
    HWND window = ShownWindow();
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    // The device context is valid and the window is new, so the pixel format is the one step left
    // out.
    EXPECT_EQ(wglCreateContext(dc), nullptr);
}

void WholeCycleInOrder() {
    HWND window = ShownWindow();
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDC(window), dc) << "the window's own DC (CS_OWNDC)";
    const PIXELFORMATDESCRIPTOR format = ViewerPixelFormat();
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_TRUE(SwapBuffers(dc));
    // The context is made non-current before it is deleted, and the device context is released
    // while its window still exists, the order DestroyRenderWindow keeps.
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_FALSE(wglDeleteContext(context)) << "deleted once";
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA(kClassName, GetModuleHandleA(nullptr)));
}

void QuitComesAfterWhatIsQueued() {
    HWND window = ShownWindow();
    Drain();
    UserClosesWindow(window);
    // A code other than the 0 that ContractProc posts, so the value checked below can only come
    // from this call.
    PostQuitMessage(7);
    std::vector<MSG> taken;
    MSG msg;
    // Taken without dispatching: the procedure would post a quit of its own.
    while (taken.size() < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        taken.push_back(msg);
        if (msg.message == WM_QUIT) break;
    }
    ASSERT_GE(taken.size(), 2u);
    EXPECT_EQ(taken.back().message, static_cast<UINT>(WM_QUIT)) << "the quit comes last";
    EXPECT_EQ(taken.back().wParam, 7u) << "with its exit code";
    EXPECT_EQ(taken.back().hwnd, nullptr) << "a message of the thread";
    EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [&](const MSG& m) {
        return m.message == WM_CLOSE && m.hwnd == window;
    })) << "the close request queued before it";
    // With a null window handle there is no procedure to call, so a loop that dispatched the quit
    // by mistake would get 0.
    EXPECT_EQ(DispatchMessageA(&taken.back()), 0) << "no procedure for the quit";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "taken once";
}

void PeekNeverWaits() {
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "before any window";
    ShownWindow();
    // Showing a window may queue messages of its own; they must be gone before an empty queue can
    // be tested. The viewer draws only when this call finds nothing.
    Drain();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "with a window, nothing queued";
}

void BoxRunsTheProcedureNested() {
    HWND window = ShownWindow();
    Drain();
    seen.clear();
    UserClosesWindow(window);
    // Set before the box opens, since MessageBoxA returns only once it is answered. The close
    // request is already queued by then, so the box's own loop hands it to ContractProc, which
    // posts the quit.
    AnswerNextBox(IDNO);
    insideBox = true;
    int answer = MessageBoxA(nullptr, "Go on?", "Contract", MB_YESNO | MB_ICONEXCLAMATION);
    insideBox = false;
    EXPECT_EQ(answer, IDNO) << "the button pressed";
    const Seen* close = FirstSeen(WM_CLOSE);
    ASSERT_NE(close, nullptr) << "the close request reached the procedure";
    EXPECT_TRUE(close->insideBox) << "from inside MessageBoxA";
    EXPECT_EQ(close->window, window);
    // The box returned its answer in spite of the quit posted meanwhile, and that quit is still
    // there to be taken, as the last message of this drain.
    std::vector<MSG> after = Drain();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().message, static_cast<UINT>(WM_QUIT))
        << "the quit it posted waits for the caller's loop";
}

void BoxesGiveTheButtonPressed() {
    AnswerNextBox(IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Question?", "Contract", MB_YESNO | MB_ICONEXCLAMATION), IDYES);
    // An answer serves one box, so each call needs its own.
    AnswerNextBox(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Question?", "Contract", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    AnswerNextBox(IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Note.", "Contract", MB_OK | MB_ICONINFORMATION), IDOK);
}

void CursorKeepsItsCount() {
    // ShowCursor returns the count after the change. From the 0 that the reset leaves, two hides
    // and two shows give -1, -2, -1, 0. The viewer hides once for a fullscreen window and shows
    // once on release; an unpaired call would carry over to the next window.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

void StockHandlesAreThere() {
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    // Registering, creating and unregistering each ask for the handle anew, and the class is found
    // only if they get the same one.
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));
    EXPECT_NE(LoadIconA(nullptr, IDI_WINLOGO), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

// Succeeds even though no mode was switched before; the Win32 reset makes the same call ahead of
// each row.
void DisplayIsGivenBack() { EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL); }

// A check is a plain void function, which lets it use ASSERT: a failed one leaves the check at
// once, and TearDown still cleans up.
struct Row {
    const char* name;  // the test's name
    const char* rule;
    void (*check)();
};

// A new rule needs a check function and an entry here. The platform is reset around each row, so
// no row may build on what an earlier one left.
const Row kRows[] = {
    {"CreationSendsItsMessages",
     "CreateWindowExA sends WM_NCCREATE then WM_CREATE; WM_SIZE with the client size comes by "
     "the time ShowWindow returns",
     CreationSendsItsMessages},
    {"ShowingActivatesAndFocuses",
     "ShowWindow(SW_SHOW) sends WM_SHOWWINDOW, WM_ACTIVATE (active, not minimised), WM_SETFOCUS",
     ShowingActivatesAndFocuses},
    {"DestructionSendsItsMessages",
     "DestroyWindow sends WM_ACTIVATE (inactive), WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY",
     DestructionSendsItsMessages},
    {"DefaultHandlingDestroysOnClose", "DefWindowProcA answers WM_CLOSE by destroying the window",
     DefaultHandlingDestroysOnClose},
    {"ClassesAreRegisteredOnce", "RegisterClassA gives 0 for a name already registered",
     ClassesAreRegisteredOnce},
    {"ClassStaysWhileAWindowLives", "UnregisterClassA fails while a window of the class lives",
     ClassStaysWhileAWindowLives},
    {"PixelFormatIsSetOnce", "SetPixelFormat with another format on a window fails",
     PixelFormatIsSetOnce},
    {"ContextNeedsThePixelFormat", "wglCreateContext before SetPixelFormat fails",
     ContextNeedsThePixelFormat},
    {"WholeCycleInOrder",
     "class, window, DC, pixel format, context, swap, then their release in reverse, all succeed",
     WholeCycleInOrder},
    {"QuitComesAfterWhatIsQueued", "WM_QUIT comes after the messages already queued, once",
     QuitComesAfterWhatIsQueued},
    {"PeekNeverWaits", "PeekMessageA returns FALSE at once when nothing is queued", PeekNeverWaits},
    {"BoxRunsTheProcedureNested",
     "a box delivers queued messages to the procedure inside MessageBoxA; WM_QUIT stays queued",
     BoxRunsTheProcedureNested},
    {"BoxesGiveTheButtonPressed", "MessageBoxA returns the id of the button pressed",
     BoxesGiveTheButtonPressed},
    {"CursorKeepsItsCount", "ShowCursor keeps a display count from 0", CursorKeepsItsCount},
    {"StockHandlesAreThere", "the program's module, IDI_WINLOGO and IDC_ARROW are there",
     StockHandlesAreThere},
    {"DisplayIsGivenBack", "ChangeDisplaySettingsA with no mode succeeds", DisplayIsGivenBack},
};

// Names the row in gtest's messages.
void PrintTo(const Row& row, std::ostream* out) { *out << row.rule; }

class Win32Contract : public ::testing::TestWithParam<Row> {
protected:
    // Runs before and after each row, so a row starts clean and the last one leaves no window,
    // class or display mode behind.
    void SetUp() override { Start(); }
    void TearDown() override { Start(); }

    static void Start() {
        contract::ResetPlatform();
        // After the reset, not before: destroying leftover windows sends messages to ContractProc,
        // which would otherwise show up in the next row's records.
        seen.clear();
        insideBox = false;
    }
};

TEST_P(Win32Contract, Holds) {
    // Adds the rule to every failure inside the check, which helps when the failing line is in a
    // shared helper such as ShownWindow.
    SCOPED_TRACE(GetParam().rule);
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(Rows, Win32Contract, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) {
                             // gtest requires these names to be unique and made of letters, digits
                             // or underscores. They give tests such as
                             // Rows/Win32Contract.Holds/PeekNeverWaits in place of bare row
                             // numbers.
                             return std::string(row.param.name);
                         });

}  // namespace

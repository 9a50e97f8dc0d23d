// The core's operations that need no platform: window classes, stock handles,
// the cursor count and the thread's own messages, on a layer with no screen.
#include <gtest/gtest.h>

#include "window/platform.h"

namespace {

// Calls the platform functions directly and checks their return values, with no window ever
// created. The class table, the cursor count and the message queue outlive a single test, so each
// test puts back what it changed: it unregisters its classes, balances its ShowCursor calls or
// takes the message it posted. A new test must do the same, or a later one may start from a state
// it does not expect. This procedure only makes a class registrable; no test here has a message
// delivered to it.
LRESULT CALLBACK NoProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Fills in a class that is valid as it stands, so a test can spoil one field and know which one
// caused the failure. The name is stored as a pointer, so it must outlive the returned structure.
WNDCLASSA ClassNamed(LPCSTR name) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = NoProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    return windowClass;
}

TEST(WindowClasses, RegisteredOnceAndUnregisteredOnce) {
    HINSTANCE program = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = ClassNamed("RegistryOnce");
    ATOM atom = RegisterClassA(&windowClass);
    // Win32 gives string names atoms from 0xC000 to 0xFFFF; 0 means the registration failed.
    EXPECT_GE(atom, 0xC000);
    EXPECT_EQ(RegisterClassA(&windowClass), 0) << "a name already registered";
    WNDCLASSA otherCase = ClassNamed("REGISTRYONCE");
    EXPECT_EQ(RegisterClassA(&otherCase), 0) << "class names ignore case";
    EXPECT_TRUE(UnregisterClassA("RegistryOnce", program));
    EXPECT_FALSE(UnregisterClassA("RegistryOnce", program)) << "no longer registered";
    EXPECT_NE(RegisterClassA(&windowClass), 0) << "free again after unregistering";
    // Widening the 16-bit atom to pointer size gives the form in which Win32 passes an atom in
    // place of a string: the value in the low word, zeros above.
    EXPECT_FALSE(UnregisterClassA(reinterpret_cast<LPCSTR>(uintptr_t{atom}), nullptr))
        << "no class is named by its atom";
    EXPECT_TRUE(UnregisterClassA("registryonce", nullptr))
        << "by its name in any case; a null instance is the program";
    EXPECT_FALSE(UnregisterClassA("RegistryOnce", program));
}

TEST(WindowClasses, RepeatedCyclesAsTheViewerRunsThem) {
    WNDCLASSA windowClass = ClassNamed("OpenGLCycle");
    // An unregistration that left the name behind would show in the next cycle, where registering
    // it again would return 0.
    for (int cycle = 0; cycle < 5; ++cycle) {
        SCOPED_TRACE(cycle);
        EXPECT_NE(RegisterClassA(&windowClass), 0);
        EXPECT_TRUE(UnregisterClassA("OpenGLCycle", GetModuleHandleA(nullptr)));
    }
}

TEST(WindowClasses, UnusableRegistrationsFail) {
    WNDCLASSA noName = ClassNamed(nullptr);
    EXPECT_EQ(RegisterClassA(&noName), 0);
    WNDCLASSA noProc = ClassNamed("NoProc");
    noProc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassA(&noProc), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);
    EXPECT_FALSE(UnregisterClassA("NeverRegistered", GetModuleHandleA(nullptr)));
    EXPECT_EQ(CreateWindowExA(0, "NeverRegistered", "t", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr),
              nullptr);
}

TEST(WindowClasses, UnregisterNeedsTheRegisteringInstance) {
    WNDCLASSA windowClass = ClassNamed("ByInstance");
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // Just a handle value that differs from the program's; the test never reads through it.
    HINSTANCE other = reinterpret_cast<HINSTANCE>(0x4000);
    EXPECT_FALSE(UnregisterClassA("ByInstance", other));
    // Also proves that the refused call above left the class registered.
    EXPECT_TRUE(UnregisterClassA("ByInstance", GetModuleHandleA(nullptr)));
}

TEST(StockHandles, ProgramIconAndCursor) {
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    // The handle must be stable, since callers fetch it afresh for registering and for
    // unregistering, and the two have to match.
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));
    EXPECT_NE(LoadIconA(nullptr, IDI_WINLOGO), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    // The program has no resources of its own.
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), IDI_WINLOGO), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(7)), nullptr);
    // Only the stock resources the viewer asks for.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(32512)), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)), nullptr);
}

TEST(Cursor, ShowCursorKeepsTheDisplayCount) {
    // ShowCursor returns the count after the change, so taking 1 off gives the count before it.
    // From 0, this call returns 1 and start is 0; the calls below then return 0, -1, -2, -1 and 0,
    // which restores the count.
    int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(FALSE), start - 2);
    EXPECT_EQ(ShowCursor(TRUE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);
}

TEST(ThreadMessages, QuitComesOnceWithItsCodeAfterEverythingQueued) {
    MSG msg{};
    // Needs an empty queue, so it also fails if an earlier test left a message behind.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "never waits";
    PostQuitMessage(3);
    // Translated while the quit is pending. Win32 hands out WM_QUIT only after other posted
    // messages, so a WM_CHAR made from this key would come out first below.
    MSG keyDown{nullptr, WM_KEYDOWN, 'A', 0x001E0001, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&keyDown));
    // The quit must survive this filtered call, because the next one expects to take it.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE))
        << "filters are not offered: nothing is taken";

    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "no character came first";
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(DispatchMessageA(&msg), 0) << "thread messages have no procedure";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "taken once";
}

TEST(ThreadMessages, TranslateReportsKeyMessagesOnly) {
    // By Win32's key layout this is repeat count 1, scan code 0x48, the extended-key bit, and the
    // two top bits set as for any release. The cast avoids narrowing where LPARAM has 32 bits.
    MSG keyUp{nullptr, WM_KEYUP, VK_UP, static_cast<LPARAM>(0xC1480001u), 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&keyUp));
    MSG size{nullptr, WM_SIZE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&size));
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "no characters are made";
}

}  // namespace

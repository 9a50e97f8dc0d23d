/*
 * Calls ViewerWindowProc directly, one message at a time, and checks its answer and its side
 * effects. The fixture registers the class and creates one window on the fake platform, so that
 * the procedure gets a real handle of that platform. Send empties the platform log and GL record
 * before each call, so what they hold afterwards comes from that message alone. The globals
 * viewerState and keyDown are not touched by Send; a test prepares them first and reads them
 * after.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "shell/viewer_state.h"
#include "shell/window_proc.h"
#include "support/fake_platform.h"
#include "support/gl/gl_recorder.h"

namespace {

// Nonzero, so an answer passed on from the default handling cannot be mistaken for the 0 of a
// message the procedure handles itself.
constexpr LRESULT kDefaultResult = 0x5A5A;  // what the fake's default handling answers
constexpr LPARAM kAltHeld = 1 << 29;        // context bit of a system key message

class WindowProc : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        fake_platform::SetDefaultResult(kDefaultResult);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ViewerWindowProc;
        windowClass.lpszClassName = "OpenGL";
        RegisterClassA(&windowClass);
        window =
            CreateWindowExA(0, "OpenGL", "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        // Drops the lines left by registering the class and creating the window.
        fake_platform::Log().clear();
    }
    void TearDown() override { ResetWorld(); }

    static void ResetWorld() {
        viewerState = ViewerState{};
        std::memset(keyDown, 0, sizeof keyDown);
        fake_platform::Reset();
        gl_recorder::Reset();
    }

    // Calls the procedure with a fresh log and GL record.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
        fake_platform::Log().clear();
        gl_recorder::Reset();
        return ViewerWindowProc(window, message, wParam, lParam);
    }

    // Lists the held codes in ascending order, so an expected list must be ascending too.
    // Comparing the whole table also catches a write to a wrong entry.
    std::vector<int> HeldKeys() const {
        std::vector<int> held;
        for (int code = 0; code < kKeyCount; ++code)
            if (keyDown[code]) held.push_back(code);
        return held;
    }

    HWND window = nullptr;
};

// The activation message's high word is the minimised state; its low word is not looked at.
TEST_F(WindowProc, ActivationTracksTheMinimisedState) {
    struct Case {
        const char* name;
        WORD activation;
        WORD minimised;
        bool activeBefore;
        bool activeAfter;
    };
    // The second case is the telling one: the window loses activation without being minimised and
    // still counts as active, so drawing goes on behind another application.
    const Case cases[] = {
        {"activated", WA_ACTIVE, 0, false, true},
        {"switched to another application", WA_INACTIVE, 0, true, true},
        {"deactivated while minimised", WA_INACTIVE, 1, true, false},
        {"activated while minimised", WA_ACTIVE, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewerState.windowActive = c.activeBefore;
        // MAKELONG takes the low word first: WA_ACTIVE with 1 gives 0x10001, activated yet
        // minimised.
        const WPARAM wParam = static_cast<WPARAM>(MAKELONG(c.activation, c.minimised));
        EXPECT_EQ(Send(WM_ACTIVATE, wParam, 0), 0);
        EXPECT_EQ(viewerState.windowActive, c.activeAfter);
        EXPECT_TRUE(fake_platform::Log().empty());
    }
}

TEST_F(WindowProc, KeyMessagesWriteTheKeyTable) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM code;
        LPARAM lParam;
        std::vector<int> before;
        std::vector<int> after;
    };
    // Codes above 255 must be ignored, not cut to a byte. 0x141 is 0x100 + 0x41, so cutting it
    // would press 'A'; 0x126 is 0x100 + 0x26, so cutting it would release the held VK_UP.
    const Case cases[] = {
        {"down", WM_KEYDOWN, 'A', 0, {}, {'A'}},
        {"down, highest code", WM_KEYDOWN, 255, 0, {}, {255}},
        {"auto-repeated down", WM_KEYDOWN, VK_F1, 1 << 30, {VK_F1}, {VK_F1}},
        {"down above 255", WM_KEYDOWN, 256, 0, {}, {}},
        {"down above 255, low byte a key", WM_KEYDOWN, 0x141, 0, {}, {}},
        {"up", WM_KEYUP, VK_UP, 0, {VK_UP, VK_LEFT}, {VK_LEFT}},
        {"up above 255, low byte a held key", WM_KEYUP, 0x126, 0, {VK_UP}, {VK_UP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(keyDown, 0, sizeof keyDown);
        for (int code : c.before) keyDown[code] = true;
        EXPECT_EQ(Send(c.message, c.code, c.lParam), 0);
        EXPECT_EQ(HeldKeys(), c.after);
        EXPECT_TRUE(fake_platform::Log().empty());
    }
}

// Every kind of size change re-projects to the client size in the two unsigned words.
TEST_F(WindowProc, SizeMessagesReproject) {
    struct Case {
        const char* name;
        WPARAM kind;
        LPARAM size;
        std::vector<double> viewport;
    };
    // Width is the low word and height the high one. Read as signed, 0xFFFF and 0x8000 would
    // become -1 and -32768 instead of 65535 and 32768. A height of 0 is raised to 1, while a width
    // of 0 stays.
    const Case cases[] = {
        {"resized", SIZE_RESTORED, MAKELONG(800, 600), {0, 0, 800, 600}},
        {"maximised", SIZE_MAXIMIZED, MAKELONG(1920, 1017), {0, 0, 1920, 1017}},
        {"minimised: 0 x 0, the height guarded", SIZE_MINIMIZED, 0, {0, 0, 0, 1}},
        {"words are unsigned", SIZE_RESTORED, MAKELONG(0xFFFF, 0x8000), {0, 0, 65535, 32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(WM_SIZE, c.kind, c.size), 0);
        const std::vector<GlCall> viewports = gl_recorder::Only({"glViewport"});
        ASSERT_EQ(viewports.size(), 1u);
        EXPECT_EQ(viewports[0].args, c.viewport);
        EXPECT_TRUE(fake_platform::Log().empty());
    }
}

// Screen-saver and power-down requests are swallowed; a close request becomes the quit
// request and nothing else: no default handling, which would destroy the window.
TEST_F(WindowProc, SwallowedRequestsAndClose) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE, 0, {}},
        {"monitor power-down", WM_SYSCOMMAND, SC_MONITORPOWER, 2, {}},
        {"close", WM_CLOSE, 0, 0, {"PostQuitMessage 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(c.message, c.wParam, c.lParam), 0);
        EXPECT_EQ(fake_platform::Log(), c.calls);
        // The window must outlive the close request: WinMain releases it after the loop has ended,
        // together with its contexts and class.
        EXPECT_EQ(fake_platform::LiveWindowCount(), 1);
        EXPECT_TRUE(HeldKeys().empty());
        EXPECT_TRUE(gl_recorder::Calls().empty());
    }
}

// Everything else reaches the default handling with the same four arguments, and its
// answer is returned; nothing of the viewer's state changes.
TEST_F(WindowProc, DefaultHandledMessages) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // System commands are compared whole, so a low bit added to SC_SCREENSAVE already makes it
    // another command. The system key cases show that F10 and Alt combinations do not enter the
    // key table.
    const Case cases[] = {
        {"screen saver with low bits set", WM_SYSCOMMAND, SC_SCREENSAVE | 0x1, 0},
        {"monitor power with low bits set", WM_SYSCOMMAND, SC_MONITORPOWER | 0xF, 2},
        {"another system command (minimise)", WM_SYSCOMMAND, 0xF020, 0},
        {"F10", WM_SYSKEYDOWN, VK_F10, 0},
        {"Alt with a key", WM_SYSKEYDOWN, 'A', kAltHeld},
        {"system key up", WM_SYSKEYUP, VK_UP, kAltHeld},
        {"character (WM_CHAR)", 0x0102, 'a', 0},
        {"destroyed", WM_DESTROY, 0, 0},
        {"paint", WM_PAINT, 0, 0},
        {"erase background", WM_ERASEBKGND, 0x1234, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(c.message, c.wParam, c.lParam), kDefaultResult);
        char expected[96];
        // Alt with 'A' gives "DefWindowProcA hwnd1 0x0104 w=0x41 l=0x20000000". The casts are
        // needed because %x reads an unsigned int, while the two parameters are pointer-sized on
        // Windows.
        std::snprintf(expected, sizeof expected, "DefWindowProcA hwnd1 0x%04x w=0x%x l=0x%x",
                      c.message, static_cast<unsigned>(c.wParam), static_cast<unsigned>(c.lParam));
        // Comparing the whole log also shows that nothing else was called; WM_DESTROY, for one,
        // posts no quit message.
        EXPECT_EQ(fake_platform::Log(), std::vector<std::string>{expected});
        EXPECT_TRUE(HeldKeys().empty());
        EXPECT_TRUE(viewerState.windowActive);
        EXPECT_TRUE(gl_recorder::Calls().empty());
    }
}

}  // namespace

/*
 * Runs the whole of WinMain on a scripted platform and judges it from outside. A test resets the
 * process-wide state, queues box answers, messages, idle passes and call failures, and then calls
 * Run, which returns when WinMain does. The checks read the exit code, the platform's ordered call
 * log, the recorded GL calls and the globals viewerState and keyDown. The script must be complete
 * before Run, since the test gets control back during the loop only through hooks and queued
 * actions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "render/render_state.h"
#include "shell/render_window.h"
#include "shell/viewer_state.h"
#include "support/fake_platform.h"
#include "support/gl/gl_recorder.h"
#include "support/process_state.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kToggleTitle = "Tavrin Hallway Walkthrough";

// SetUp and TearDown run once per test, not once per table row, so a test that loops over cases
// must call ResetWorld itself before each one.
class WinMainTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }

    static void ResetWorld() { ResetProcessState(); }

    static int Run() {
        char commandLine[] = "";
        const int exitCode = WinMain(nullptr, nullptr, commandLine, SW_SHOW);
        EXPECT_FALSE(fake_platform::GuardTripped()) << "the loop did not end by itself";
        return exitCode;
    }
};

// Every frame clears once.
size_t FramesDrawn() { return gl_recorder::Only({"glClear"}).size(); }

// Builds the exact log line of a window creation. Both modes start at 0,0; the windowed size,
// 656x519, is 16 wider and 39 taller than the fullscreen 640x480.
std::string WindowLine(const char* title, bool fullscreen) {
    return std::string("CreateWindowExA OpenGL \"") + title + "\" " +
           (fullscreen ? "style=0x86000000 ex=0x40000 at 0,0 640x480"
                       : "style=0x6cf0000 ex=0x40100 at 0,0 656x519");
}

TEST_F(WinMainTest, OnlyYesToTheStartupQuestionTakesTheDisplay) {
    struct Case {
        const char* name;
        int answer;
        bool fullscreen;
    };
    // Only Yes takes the display: a box that failed is one no one answered, and Wine
    // answers Escape and the close button with IDCANCEL.
    const Case cases[] = {
        {"Yes", IDYES, true},
        {"No", IDNO, false},
        {"Cancel", IDCANCEL, false},
        {"box could not open", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        // MessageBoxA returns 0 when it fails, so queueing 0 plays a box that could not open; that
        // case alone expects a line on stderr.
        fake_platform::QueueBoxAnswer(c.answer);
        fake_platform::QueueMessage(WM_CLOSE);

        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), 0);
        // Reading the capture also ends it. GoogleTest allows one stderr capture at a time, so
        // this must happen before the next case starts its own.
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.answer == 0 ? "hallway: the start-up question could not be shown; "
                                        "starting in a window\n"
                                      : "");
        EXPECT_EQ(fake_platform::Log().at(0),
                  "MessageBoxA \"Start FullScreen?\" \"Would You Like To Run In Fullscreen "
                  "Mode?\" 0x24");
        ASSERT_EQ(fake_platform::Boxes().size(), 1u);
        EXPECT_EQ(fake_platform::Boxes()[0].owner, nullptr);
        EXPECT_EQ(fake_platform::LogOf({"CreateWindowExA"}),
                  Lines{WindowLine("Velmora 2", c.fullscreen)});
    }
}

TEST_F(WinMainTest, ExitCodesAndTheFinalRelease) {
    struct Case {
        const char* name;
        std::function<void()> script;
        int exitCode;
        Lines releases;
        std::string lastLine;
    };
    // Release order of a window that was fully set up. Windows refuses to unregister a class while
    // a window of it exists, so the last two lines cannot swap.
    const Lines complete = {"wglDeleteContext hglrc1", "ReleaseDC hwnd1 hdc1",
                            "DestroyWindow hwnd1", "UnregisterClassA OpenGL"};
    Lines toggledThenClassOnly = complete;
    toggledThenClassOnly.push_back("UnregisterClassA OpenGL");
    const Case cases[] = {
        {"window closed", [] { fake_platform::QueueMessage(WM_CLOSE); }, 0, complete,
         "UnregisterClassA OpenGL"},
        {"quit message's own code", [] { fake_platform::QueueThreadMessage(WM_QUIT, 3); }, 3,
         complete, "UnregisterClassA OpenGL"},
        {"Escape", [] { fake_platform::QueueMessage(WM_KEYDOWN, VK_ESCAPE); }, 0, complete,
         "UnregisterClassA OpenGL"},
        {"no window class",
         [] { fake_platform::FailCall("RegisterClassA"); },
         0,
         {},
         "MessageBoxA \"ERROR\" \"Failed To Register The Window Class.\" 0x30"},
        {"display refused, windowed declined",
         [] {
             // Answers are taken in the order queued: Yes goes to the start-up question, No to the
             // offer of a window after the display mode is refused.
             fake_platform::FailCall("ChangeDisplaySettingsA");
             fake_platform::QueueBoxAnswer(IDYES);
             fake_platform::QueueBoxAnswer(IDNO);
         },
         0,
         {},
         "MessageBoxA \"ERROR\" \"Program Will Now Close.\" 0x10"},
        {"no device context",
         [] { fake_platform::FailCall("GetDC"); },
         0,
         {"DestroyWindow hwnd1", "UnregisterClassA OpenGL"},
         "MessageBoxA \"ERROR\" \"Can't Create A GL Device Context.\" 0x30"},
        // The toggle released the window; the failed creation releases only the class.
        {"F1 re-creation fails",
         [] {
             fake_platform::QueueMessage(WM_KEYDOWN, VK_F1);
             fake_platform::FailCall("CreateWindowExA", 2);
         },
         0, toggledThenClassOnly, "MessageBoxA \"ERROR\" \"Window Creation Error.\" 0x30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        c.script();

        // Failed starts return 0 as well, so the exit code does not tell them from a normal close;
        // the releases and the last logged line do.
        EXPECT_EQ(Run(), c.exitCode);
        EXPECT_EQ(fake_platform::LogOf(
                      {"wglDeleteContext", "ReleaseDC", "DestroyWindow", "UnregisterClassA"}),
                  c.releases);
        EXPECT_EQ(fake_platform::Log().back(), c.lastLine);
        EXPECT_EQ(fake_platform::LiveWindowCount(), 0);
    }
}

// An idle pass draws (only while active), tests Escape, presents, then applies the keys.
TEST_F(WinMainTest, IdlePassOrder) {
    // Two idle passes are queued in each case. A close ends the loop without another pass, so an
    // active window draws 2 frames. Escape is noticed only by a further pass, which draws frame 3
    // and leaves before presenting it.
    struct Case {
        const char* name;
        bool minimised;
        bool endWithEscape;
        size_t frames;
    };
    const Case cases[] = {
        {"active, closed", false, false, 2},
        {"minimised, closed", true, false, 0},
        {"active, Escape: the last frame is never presented", false, true, 3},
        {"minimised, Escape", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        struct AtSwap {
            size_t frames;
            float depth;
        };
        std::vector<AtSwap> swaps;
        // Samples the frame count and camera at each present, which totals read after the run
        // could not show. The hook refers to this case's locals and must not be called once they
        // are gone.
        fake_platform::SetCallHook([&](const std::string& line) {
            if (line.rfind("SwapBuffers", 0) == 0)
                swaps.push_back({FramesDrawn(), viewerState.cameraDepth});
        });
        if (c.minimised)
            fake_platform::QueueMessage(WM_ACTIVATE, static_cast<WPARAM>(MAKELONG(WA_INACTIVE, 1)));
        fake_platform::QueueMessage(WM_KEYDOWN, VK_UP);
        fake_platform::QueueIdle(2);
        if (c.endWithEscape) {
            fake_platform::QueueMessage(WM_KEYDOWN, VK_ESCAPE);
        } else {
            fake_platform::QueueMessage(WM_CLOSE);
        }

        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(FramesDrawn(), c.frames);
        ASSERT_EQ(swaps.size(), 2u);
        // Expected depth is 0 at the first present, 0.2 at the second and 0.4 after the run. It is
        // summed step by step in float, so the comparison can be exact.
        float depth = 0.0f;
        for (size_t k = 0; k < swaps.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(swaps[k].frames, c.minimised ? 0 : k + 1);  // drawn before presenting
            EXPECT_EQ(swaps[k].depth, depth);                     // keys act after it
            depth += 0.2f;
        }
        EXPECT_EQ(viewerState.cameraDepth, depth);  // no keys on the Escape pass
        if (c.endWithEscape) {
            // The Escape pass goes straight on to the release: nothing is presented.
            const Lines& log = fake_platform::Log();
            // The search from the back finds the last empty peek, and base() gives a forward
            // iterator one past it: the call that followed. Were the peek the final entry, this
            // would be end(), which must not be dereferenced.
            const auto afterLastIdle =
                std::find(log.rbegin(), log.rend(), "PeekMessageA empty").base();
            ASSERT_NE(afterLastIdle, log.end());
            EXPECT_EQ(*afterLastIdle, "ChangeDisplaySettingsA null flags=0");
        }
    }
}

// Escape is looked up in the key table during an idle pass, not acted on when its message arrives.
// Down and up are both handled before the second pass, so all 1 + 2 passes draw and present.
TEST_F(WinMainTest, EscapePressedAndReleasedBetweenPassesHasNoEffect) {
    fake_platform::QueueIdle();
    fake_platform::QueueMessage(WM_KEYDOWN, VK_ESCAPE);
    fake_platform::QueueMessage(WM_KEYUP, VK_ESCAPE);
    fake_platform::QueueIdle(2);
    fake_platform::QueueMessage(WM_CLOSE);

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fake_platform::CallCount("SwapBuffers"), 3);
    EXPECT_EQ(FramesDrawn(), 3u);
}

// F1 releases the window, inverts the mode and builds the other one with the second title;
// viewer state and held keys carry over.
TEST_F(WinMainTest, F1RecreatesInTheOtherMode) {
    struct Case {
        const char* name;
        std::vector<int> answers;  // start-up question, then the fallback question
        bool refuseFirstDisplay;
        bool asked[3];       // fullscreen asked for by each of the three windows
        bool fullscreen[3];  // and what each became
    };
    // In the fallback case the first window asks for fullscreen, is refused and becomes windowed.
    // F1 inverts what the window became, not what was asked, so the second is fullscreen and the
    // third windowed.
    const Case cases[] = {
        {"from fullscreen", {IDYES}, false, {true, false, true}, {true, false, true}},
        {"from windowed", {IDNO}, false, {false, true, false}, {false, true, false}},
        {"after the windowed fallback",
         {IDYES, IDYES},
         true,
         {true, true, false},
         {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        for (int answer : c.answers) fake_platform::QueueBoxAnswer(answer);
        if (c.refuseFirstDisplay) fake_platform::FailCall("ChangeDisplaySettingsA");
        // int{'N'} keeps the braced list to one type; a mix of char and int could not be deduced
        // here.
        for (int key : {int{'N'}, VK_UP, VK_RIGHT, VK_F1})
            fake_platform::QueueMessage(WM_KEYDOWN, key);
        fake_platform::QueueIdle();
        // The toggle clears the F1 entry, so the second toggle needs a new key-down. N, Up and
        // Right stay held over both passes.
        fake_platform::QueueMessage(WM_KEYDOWN, VK_F1);
        fake_platform::QueueIdle();
        fake_platform::QueueAction([&] { EXPECT_EQ(viewerState.fullscreenMode, c.fullscreen[2]); });
        fake_platform::QueueMessage(WM_CLOSE);

        EXPECT_EQ(Run(), 0);
        Lines expected;
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            expected.push_back("RegisterClassA OpenGL");
            // A mode change is logged when asked for, even if refused, but only a window that
            // became fullscreen gives the display back. Window 1 of the fallback case thus has
            // this line and no reset.
            if (c.asked[i]) expected.push_back("ChangeDisplaySettingsA 640x480x16 flags=4");
            expected.push_back(WindowLine(i == 0 ? "Velmora 2" : kToggleTitle, c.fullscreen[i]));
            if (i < 2) expected.push_back("SwapBuffers hdc" + n);  // the last one is closed
            if (c.fullscreen[i]) expected.push_back("ChangeDisplaySettingsA null flags=0");
            expected.push_back("DestroyWindow hwnd" + n);
            expected.push_back("UnregisterClassA OpenGL");
        }
        EXPECT_EQ(
            fake_platform::LogOf({"RegisterClassA", "ChangeDisplaySettingsA", "CreateWindowExA",
                                  "SwapBuffers", "DestroyWindow", "UnregisterClassA"}),
            expected);
        EXPECT_EQ(viewerState.cameraDepth, 0.2f + 0.2f);
        EXPECT_EQ(viewerState.cameraYaw, 4.0f);
        EXPECT_TRUE(viewerState.lightsOn);
        EXPECT_TRUE(keyDown['N'] && keyDown[VK_UP] && keyDown[VK_RIGHT]);
        EXPECT_FALSE(keyDown[VK_F1]);
    }
}

// F1 acts once per key-down that reaches the window.
TEST_F(WinMainTest, F1TogglesOncePerKeyDown) {
    // The windows field counts creations, the start-up one included. A held key toggles once and
    // gives 2, a repeated key-down toggles again and gives 3, and a key released before the next
    // pass gives 1.
    struct Case {
        const char* name;
        std::function<void()> script;
        int windows;
    };
    const Case cases[] = {
        {"held",
         [] {
             fake_platform::QueueMessage(WM_KEYDOWN, VK_F1);
             fake_platform::QueueIdle(3);
         },
         2},
        {"auto-repeated",
         [] {
             fake_platform::QueueMessage(WM_KEYDOWN, VK_F1);
             fake_platform::QueueIdle();
             // Bit 30 is how Windows marks an auto-repeat; this key-down toggles all the same.
             fake_platform::QueueMessage(WM_KEYDOWN, VK_F1, 1 << 30);
             fake_platform::QueueIdle();
         },
         3},
        {"pressed and released between two passes",
         [] {
             fake_platform::QueueMessage(WM_KEYDOWN, VK_F1);
             fake_platform::QueueMessage(WM_KEYUP, VK_F1);
             fake_platform::QueueIdle(2);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        c.script();
        fake_platform::QueueMessage(WM_CLOSE);

        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(static_cast<int>(fake_platform::Windows().size()), c.windows);
        EXPECT_EQ(fake_platform::LiveWindowCount(), 0);
    }
}

}  // namespace

/*
 * Builds and releases the render window on a fake platform that logs each call as a line of text
 * and gives out numbered handles. A test first scripts what should fail, be answered or be sent,
 * then runs CreateRenderWindow or DestroyRenderWindow, and compares the log, the message boxes and
 * the recorded GL calls with exact expectations. The two functions share their handles through the
 * global renderWindow, which the tests check against the fake's own count of live objects. That
 * state is process-wide, so the fixture resets it around each test, and tests with several cases
 * reset it between them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/gl.h"
#include "render/render_state.h"
#include "shell/render_window.h"
#include "shell/viewer_state.h"
#include "shell/window_proc.h"
#include "support/fake_platform.h"
#include "support/gl/gl_recorder.h"
#include "support/process_state.h"
#include "support/viewer_pixel_format.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kFallbackQuestion =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
    "Instead?";

// The order matters: the context is made not current before it is deleted, the device context goes
// back while its window exists, and the class goes last, since Windows keeps it while a window
// uses it. The handle numbers fit only the first window after a reset.
const Lines kReleaseOfCompleteWindow = {"wglMakeCurrent null null", "wglDeleteContext hglrc1",
                                        "ReleaseDC hwnd1 hdc1", "DestroyWindow hwnd1",
                                        "UnregisterClassA OpenGL"};
// Comes before the window's release when the window is fullscreen. The second line undoes the
// ShowCursor 0 of the creation, bringing the display count from -1 back to 0.
const Lines kDisplayRestore = {"ChangeDisplaySettingsA null flags=0", "ShowCursor 1"};

class RenderWindowTest : public ::testing::Test {
protected:
    // Reset on both sides, so a test neither inherits state nor leaves any behind when it stops
    // early.
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }

    static void ResetWorld() { ResetProcessState(); }

    // The bit depth appears in the fullscreen mode request, as in 640x480x16; the pixel format
    // request does not follow it.
    static bool Create(bool fullscreen, int bits = 16) {
        return CreateRenderWindow("Velmora 2", 640, 480, bits, fullscreen);
    }

    // The log after the first call of `function`.
    static Lines LogAfterFirst(const std::string& function) {
        const Lines& log = fake_platform::Log();
        // The name is compared together with the space after it, so that GetDC would not match a
        // longer name that starts the same way. For GetDC that is the first six characters of the
        // line.
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].compare(0, function.size() + 1, function + " ") == 0)
                return Lines(log.begin() + static_cast<long>(i) + 1, log.end());
        // ADD_FAILURE lets the function still return a value, which gtest's ASSERT macros do not
        // allow.
        ADD_FAILURE() << function << " was not called";
        return {};
    }

    // Looks at both sides: null handles alone would not show an object that was forgotten without
    // being released, and the fake's counts alone would not show a stale handle.
    static void ExpectNothingHeld() {
        EXPECT_EQ(renderWindow.instanceHandle, nullptr);
        EXPECT_EQ(renderWindow.windowHandle, nullptr);
        EXPECT_EQ(renderWindow.deviceContext, nullptr);
        EXPECT_EQ(renderWindow.renderContext, nullptr);
        EXPECT_EQ(fake_platform::LiveWindowCount(), 0);
        EXPECT_EQ(fake_platform::LiveDeviceContextCount(), 0);
        EXPECT_EQ(fake_platform::LiveRenderContextCount(), 0);
        EXPECT_EQ(fake_platform::CurrentContext(), nullptr);
        EXPECT_FALSE(fake_platform::ClassRegistered("OpenGL"));
        EXPECT_FALSE(fake_platform::DisplaySwitched());
        EXPECT_EQ(fake_platform::CursorDisplayCount(), 0);
    }
};

// The first list is taken by value, so the shared constants can be passed without being changed.
Lines Concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Must match the fake's log format exactly, quotes and line breaks in the text included; the type
// is the flags as hexadecimal text.
std::string BoxLine(const std::string& caption, const std::string& text, const char* type) {
    return "MessageBoxA \"" + caption + "\" \"" + text + "\" " + type;
}

TEST_F(RenderWindowTest, CreatesAndReleasesInOrder) {
    struct Case {
        bool fullscreen;
        Lines displaySwitch;  // between the class and the window
        std::string adjust;
        std::string create;
        int cursorCount;
    };
    // The window is created with the size AdjustWindowRectEx yields. Windowed, the 640x480 client
    // area grows by 16 and 39 to 656x519; fullscreen it stays as asked. In both modes the style at
    // creation is the adjusted one plus 0x6000000.
    const Case cases[] = {
        {false,
         {},
         "AdjustWindowRectEx 0,0,640,480 style=0xcf0000 ex=0x40100",
         "CreateWindowExA OpenGL \"Velmora 2\" style=0x6cf0000 ex=0x40100 at 0,0 656x519",
         0},
        {true,
         {"ChangeDisplaySettingsA 640x480x16 flags=4", "ShowCursor 0"},
         "AdjustWindowRectEx 0,0,640,480 style=0x80000000 ex=0x40000",
         "CreateWindowExA OpenGL \"Velmora 2\" style=0x86000000 ex=0x40000 at 0,0 640x480",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullscreen ? "fullscreen" : "windowed");
        ResetWorld();
        // Starts at 1, so the check for 0 below also fails if the hook never sees the focus call.
        size_t glCallsAtFocus = 1;
        fake_platform::SetCallHook([&](const std::string& line) {
            if (line == "SetFocus hwnd1") glCallsAtFocus = gl_recorder::Calls().size();
        });

        ASSERT_TRUE(Create(c.fullscreen));
        // The whole creation is compared, so any added platform call must be entered here at its
        // place. The display is switched after the class is registered and before the window
        // exists.
        const Lines creation =
            Concat(Concat({"GetModuleHandleA null", "LoadIconA null 32517",
                           "LoadCursorA null 32512", "RegisterClassA OpenGL"},
                          c.displaySwitch),
                   {c.adjust, c.create, "GetDC hwnd1", "ChoosePixelFormat hdc1",
                    "SetPixelFormat hdc1 3", "wglCreateContext hdc1", "wglMakeCurrent hdc1 hglrc1",
                    "ShowWindow hwnd1 5", "SetForegroundWindow hwnd1", "SetFocus hwnd1"});
        EXPECT_EQ(fake_platform::Log(), creation);
        EXPECT_TRUE(fake_platform::Boxes().empty());
        EXPECT_EQ(renderWindow.fullscreen, c.fullscreen);

        const fake_platform::WindowRecord& w = fake_platform::Windows().at(0);
        EXPECT_EQ(w.parent, nullptr);
        EXPECT_EQ(w.menu, nullptr);
        EXPECT_EQ(w.param, nullptr);
        // The window must belong to the same instance that registered its class.
        EXPECT_EQ(w.instance, renderWindow.instanceHandle);
        EXPECT_TRUE(w.visible);
        EXPECT_EQ(fake_platform::NameOf(renderWindow.instanceHandle), "hinstance");
        EXPECT_EQ(renderWindow.windowHandle, w.handle);
        EXPECT_EQ(fake_platform::NameOf(renderWindow.deviceContext), "hdc1");
        EXPECT_EQ(fake_platform::CurrentContext(), renderWindow.renderContext);
        EXPECT_EQ(fake_platform::DisplaySwitched(), c.fullscreen);
        EXPECT_EQ(fake_platform::CursorDisplayCount(), c.cursorCount);

        // Projection for the asked size, not the outer one, then the defaults ending with
        // the context's texture limit; all on the current context, after the window is
        // shown and focused.
        EXPECT_EQ(glCallsAtFocus, 0u);
        const std::vector<GlCall>& gl = gl_recorder::Calls();
        ASSERT_FALSE(gl.empty());
        EXPECT_EQ(gl.front().name, "glViewport");
        EXPECT_EQ(gl.front().args, (std::vector<double>{0, 0, 640, 480}));
        EXPECT_EQ(gl.back(), (GlCall{"glGetIntegerv", {GL_MAX_TEXTURE_SIZE}}));

        // Drops the creation's lines so that the release is compared from its first call.
        fake_platform::Log().clear();
        DestroyRenderWindow();
        EXPECT_EQ(fake_platform::Log(),
                  Concat(c.fullscreen ? kDisplayRestore : Lines{}, kReleaseOfCompleteWindow));
        EXPECT_TRUE(fake_platform::Boxes().empty());
        EXPECT_EQ(renderWindow.fullscreen, c.fullscreen);  // kept, never changed
        ExpectNothingHeld();
    }
}

TEST_F(RenderWindowTest, WindowClassFields) {
    ASSERT_TRUE(Create(false));
    ASSERT_EQ(fake_platform::RegisteredClasses().size(), 1u);
    const WNDCLASSA& c = fake_platform::RegisteredClasses()[0].fields;
    EXPECT_STREQ(c.lpszClassName, "OpenGL");
    EXPECT_EQ(c.style, 0x23u);
    EXPECT_EQ(c.lpfnWndProc, &ViewerWindowProc);
    EXPECT_EQ(c.cbClsExtra, 0);
    EXPECT_EQ(c.cbWndExtra, 0);
    EXPECT_EQ(c.hInstance, renderWindow.instanceHandle);
    EXPECT_EQ(fake_platform::NameOf(c.hIcon), "icon32517");
    EXPECT_EQ(fake_platform::NameOf(c.hCursor), "cursor32512");
    EXPECT_EQ(c.hbrBackground, nullptr);
    EXPECT_EQ(c.lpszMenuName, nullptr);
}

// Takes the fullscreen path, as a windowed creation makes no mode request.
TEST_F(RenderWindowTest, DisplayModeRequestIsZeroButSizeFieldsAndMode) {
    ASSERT_TRUE(Create(true));
    ASSERT_EQ(fake_platform::DisplayModeRequests().size(), 1u);
    DEVMODEA expected;
    // The comparison below covers every byte of the structure, so each field not set here is
    // required to be zero.
    std::memset(&expected, 0, sizeof expected);
    expected.dmSize = 148;
    expected.dmFields = 0x1C0000;
    expected.dmBitsPerPel = 16;
    expected.dmPelsWidth = 640;
    expected.dmPelsHeight = 480;
    EXPECT_EQ(std::memcmp(&fake_platform::DisplayModeRequests()[0], &expected, sizeof expected), 0);
}

// Filled by the first creation that reaches it; every later one passes it on unchanged.
TEST_F(RenderWindowTest, PixelFormatRequestIsFilledOnce) {
    const PIXELFORMATDESCRIPTOR expected = ViewerPixelFormat();

    // This scripted failure is used up by one call: the next Create gets its window without a
    // reset.
    fake_platform::FailCall("CreateWindowExA");
    ASSERT_FALSE(Create(false, 32));  // gave up before the format step
    // Still zero, so the request is filled only after the window exists.
    EXPECT_EQ(pixelFormatRequest.nSize, 0);

    ASSERT_TRUE(Create(false, 16));
    DestroyRenderWindow();
    // A different depth and mode from the first successful creation, to show that neither alters
    // the request.
    ASSERT_TRUE(Create(true, 24));
    EXPECT_EQ(std::memcmp(&pixelFormatRequest, &expected, sizeof expected), 0);

    const std::vector<fake_platform::FormatCall>& calls = fake_platform::FormatCalls();
    ASSERT_EQ(calls.size(), 4u);  // choose and set, for each of the two windows
    for (const fake_platform::FormatCall& call : calls) {
        SCOPED_TRACE(call.function);
        // The platform must be handed the global itself, not a copy of it.
        EXPECT_EQ(call.pointer, &pixelFormatRequest);
        EXPECT_EQ(std::memcmp(&call.fields, &expected, sizeof expected), 0);
    }
}

// Each failing step: what is released before its box, in which order, and the box.
TEST_F(RenderWindowTest, CreationFailures) {
    struct Case {
        const char* failing;  // scripted to fail; null: the render defaults report failure
        const char* text;
        Lines released;  // after the failing call, before the box (windowed)
    };
    const Lines windowAndClass = {"DestroyWindow hwnd1", "UnregisterClassA OpenGL"};
    const Lines dcWindowAndClass = Concat({"ReleaseDC hwnd1 hdc1"}, windowAndClass);
    // Each row releases just what the earlier steps acquired, newest first. When GetDC fails there
    // is only a window and a class; when wglCreateContext fails there is a device context too, but
    // no context to make not current. Once wglMakeCurrent is reached a context exists, so the full
    // release runs.
    const Case cases[] = {
        {"RegisterClassA", "Failed To Register The Window Class.", {}},
        {"CreateWindowExA", "Window Creation Error.", {"UnregisterClassA OpenGL"}},
        {"GetDC", "Can't Create A GL Device Context.", windowAndClass},
        {"ChoosePixelFormat", "Can't Find A Suitable PixelFormat.", dcWindowAndClass},
        {"SetPixelFormat", "Can't Set The PixelFormat.", dcWindowAndClass},
        {"wglCreateContext", "Can't Create A GL Rendering Context.", dcWindowAndClass},
        {"wglMakeCurrent", "Can't Activate The GL Rendering Context.", kReleaseOfCompleteWindow},
        {nullptr, "Initialization Failed.", kReleaseOfCompleteWindow},
    };
    for (const bool fullscreen : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.failing ? c.failing : "InitRenderState") +
                         (fullscreen ? ", fullscreen" : ", windowed"));
            ResetWorld();
            // Registration comes before the display switch, so its failure leaves neither a
            // display nor a cursor to restore.
            const bool classRegistered =
                !c.failing || std::strcmp(c.failing, "RegisterClassA") != 0;
            if (c.failing) {
                fake_platform::FailCall(c.failing);
            } else {
                // No platform call fails in this row, so the step that sets the render defaults is
                // replaced by one that reports failure.
                renderDefaultsInitializer = [] { return false; };
            }

            EXPECT_FALSE(Create(fullscreen));
            // The display goes back first; a class that was never registered means the
            // display was never switched.
            const Lines restore = fullscreen && classRegistered ? kDisplayRestore : Lines{};
            const Lines expected =
                Concat(Concat(restore, c.released), {BoxLine("ERROR", c.text, "0x30")});
            // The render defaults are GL calls, which go to the recorder and not to this log, so
            // in the null row SetFocus is the last line before the release.
            EXPECT_EQ(LogAfterFirst(c.failing ? c.failing : "SetFocus"), expected);
            ASSERT_EQ(fake_platform::Boxes().size(), 1u);
            EXPECT_EQ(fake_platform::Boxes()[0].owner, nullptr);
            EXPECT_EQ(renderWindow.fullscreen, fullscreen);
            // The failed registration leaves the instance handle set. The test clears it so that
            // the shared check can still be used for everything else.
            if (!classRegistered) renderWindow.instanceHandle = nullptr;  // nothing released
            ExpectNothingHeld();
        }
    }
}

TEST_F(RenderWindowTest, RefusedDisplayModeOffersWindowedMode) {
    struct Case {
        const char* name;
        int answer;
        LONG refusal;
    };
    // Two different refusal codes must lead to the same question. Answer 0 is what MessageBox
    // returns when it fails, and it has to count as a refusal, not as consent.
    const Case cases[] = {
        {"Yes", IDYES, DISP_CHANGE_BADMODE},
        {"No", IDNO, DISP_CHANGE_FAILED},
        {"box could not open", 0, DISP_CHANGE_BADMODE},
    };
    const std::string question = BoxLine("Tavrin GL", kFallbackQuestion, "0x34");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        fake_platform::SetDisplayRefusal(c.refusal);
        fake_platform::FailCall("ChangeDisplaySettingsA");
        fake_platform::QueueBoxAnswer(c.answer);

        const bool created = Create(true);
        // Holds for every answer: the cursor is hidden only after a switch that worked.
        EXPECT_FALSE(fake_platform::DisplaySwitched());
        EXPECT_EQ(fake_platform::CursorDisplayCount(), 0);
        if (c.answer == IDYES) {
            ASSERT_TRUE(created);
            // Consent changes the mode in renderWindow itself, and the same creation carries on
            // windowed with the class already registered.
            EXPECT_FALSE(renderWindow.fullscreen);
            const Lines after = LogAfterFirst("ChangeDisplaySettingsA");
            // Guards the range of three lines taken just below.
            ASSERT_GE(after.size(), 3u);
            EXPECT_EQ(Lines(after.begin(), after.begin() + 3),
                      (Lines{question, "AdjustWindowRectEx 0,0,640,480 style=0xcf0000 ex=0x40100",
                             "CreateWindowExA OpenGL \"Velmora 2\" style=0x6cf0000 ex=0x40100 "
                             "at 0,0 656x519"}));
            // The release sees windowed mode: display and cursor are left alone.
            fake_platform::Log().clear();
            DestroyRenderWindow();
            EXPECT_EQ(fake_platform::Log(), kReleaseOfCompleteWindow);
        } else {
            EXPECT_FALSE(created);
            // The flag still says fullscreen although the display was never switched, so it does
            // not tell on its own which mode the display is in.
            EXPECT_TRUE(renderWindow.fullscreen);
            EXPECT_EQ(LogAfterFirst("ChangeDisplaySettingsA"),
                      (Lines{question, BoxLine("ERROR", "Program Will Now Close.", "0x10")}));
            // Nothing is released, the class included; no window was made.
            EXPECT_TRUE(fake_platform::ClassRegistered("OpenGL"));
            EXPECT_EQ(fake_platform::CallCount("CreateWindowExA"), 0);
        }
    }
}

// A failed release is reported in its own box, right after the call; the release goes on
// and every handle ends null.
TEST_F(RenderWindowTest, ReleaseFailures) {
    struct Case {
        const char* failing;
        std::vector<std::pair<std::string, std::string>> boxes;  // after which call, text
    };
    // Each box is paired with the call it must follow. Names are matched as prefixes of the log
    // lines, so they carry no handles.
    const Case cases[] = {
        {"wglMakeCurrent", {{"wglMakeCurrent", "Release Of DC And RC Failed."}}},
        {"wglDeleteContext", {{"wglDeleteContext", "Release Rendering Context Failed."}}},
        {"ReleaseDC", {{"ReleaseDC", "Release Device Context Failed."}}},
        // Win32 keeps a class while a window of it exists, so its release fails as well.
        {"DestroyWindow",
         {{"DestroyWindow", "Could Not Release hWnd."},
          {"UnregisterClassA", "Could Not Unregister Class."}}},
        {"UnregisterClassA", {{"UnregisterClassA", "Could Not Unregister Class."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        ResetWorld();
        // Fullscreen, so that the display restore is part of the expected sequence as well.
        ASSERT_TRUE(Create(true));
        fake_platform::Log().clear();
        // Scripted only after the creation, which calls wglMakeCurrent too and would otherwise use
        // up the failure.
        fake_platform::FailCall(c.failing);

        DestroyRenderWindow();
        Lines expected;
        // Walks the normal release and inserts a box after each call that should report one. For
        // DestroyWindow this gives its line, its box, the UnregisterClassA line and a second box;
        // the other calls stay where they were.
        for (const std::string& call : Concat(kDisplayRestore, kReleaseOfCompleteWindow)) {
            expected.push_back(call);
            for (const auto& box : c.boxes)
                if (call.compare(0, box.first.size(), box.first) == 0)
                    expected.push_back(BoxLine("SHUTDOWN ERROR", box.second, "0x40"));
        }
        EXPECT_EQ(fake_platform::Log(), expected);
        for (const fake_platform::Box& box : fake_platform::Boxes()) EXPECT_EQ(box.owner, nullptr);
        // Only the handles are checked here, not the fake's live counts, since an object whose
        // release failed may still exist.
        EXPECT_EQ(renderWindow.instanceHandle, nullptr);
        EXPECT_EQ(renderWindow.windowHandle, nullptr);
        EXPECT_EQ(renderWindow.deviceContext, nullptr);
        EXPECT_EQ(renderWindow.renderContext, nullptr);
    }
}

// A release with nothing held still tries the class, as it never tests the instance.
TEST_F(RenderWindowTest, ReleaseWithNothingHeldStillUnregistersTheClass) {
    // Set explicitly, because the release decides by this flag whether to restore the display and
    // cursor.
    renderWindow.fullscreen = false;
    DestroyRenderWindow();
    EXPECT_EQ(fake_platform::Log(),
              (Lines{"UnregisterClassA OpenGL",
                     BoxLine("SHUTDOWN ERROR", "Could Not Unregister Class.", "0x40")}));
}

// Every cycle registers the class again and builds everything anew; nothing is reused.
TEST_F(RenderWindowTest, RepeatedCreationUsesFreshHandles) {
    // Cycles 1 and 3 are windowed and 2 is fullscreen. There is no reset between them, so the
    // numbering runs on and a reused handle would show the wrong number.
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(Create(cycle % 2 == 0));
        const std::string n = std::to_string(cycle);
        EXPECT_EQ(fake_platform::NameOf(renderWindow.windowHandle), "hwnd" + n);
        EXPECT_EQ(fake_platform::NameOf(renderWindow.deviceContext), "hdc" + n);
        EXPECT_EQ(fake_platform::NameOf(renderWindow.renderContext), "hglrc" + n);
        DestroyRenderWindow();
        ExpectNothingHeld();
    }
    EXPECT_EQ(fake_platform::CallCount("RegisterClassA"), 3);
    EXPECT_EQ(fake_platform::CallCount("UnregisterClassA"), 3);
    EXPECT_TRUE(fake_platform::Boxes().empty());
}

// Messages sent while the window is built reach the procedure at once; a size message
// before the context is current is answered, and the asked size is set afterwards anyway.
TEST_F(RenderWindowTest, MessagesDuringCreationReachTheProcedure) {
    // The size travels in the last parameter, width in the low word and height in the high one. It
    // differs from the asked 640 x 480 so that the two viewports can be told apart.
    fake_platform::SendDuring("CreateWindowExA", {{WM_SIZE, SIZE_RESTORED, MAKELONG(320, 200)}});
    // The low word says active, the high word says minimised; the window must count as not active,
    // as the last check shows.
    fake_platform::SendDuring("ShowWindow",
                              {{WM_ACTIVATE, static_cast<WPARAM>(MAKELONG(WA_ACTIVE, 1)), 0}});
    size_t viewportsBeforeContext = 0;
    fake_platform::SetCallHook([&](const std::string& line) {
        // Counts the viewports set so far at the moment the context is made current, which
        // separates the one caused by the message from the one the creation sets itself.
        if (line == "wglMakeCurrent hdc1 hglrc1")
            viewportsBeforeContext = gl_recorder::Only({"glViewport"}).size();
    });

    ASSERT_TRUE(Create(false));
    EXPECT_EQ(viewportsBeforeContext, 1u);
    const std::vector<GlCall> viewports = gl_recorder::Only({"glViewport"});
    // One from the size message and one from the creation; the second must come last, since it is
    // the one that stays in force.
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0].args, (std::vector<double>{0, 0, 320, 200}));
    EXPECT_EQ(viewports[1].args, (std::vector<double>{0, 0, 640, 480}));
    EXPECT_FALSE(viewerState.windowActive);
}

}  // namespace

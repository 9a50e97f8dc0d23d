// A thousand F1 re-creations through WinMain on the fake platform and the recording GL:
// whatever a toggle acquires it releases once, in the release order, with fresh handles
// and a fresh class registration every time, and no texture object outlives its slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "render/texture_slots.h"
#include "support/process_state.h"
#include "support/work_dir.h"
#include "tools/bmp_writer.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int kToggles = 1000;

void PutPictures() {
    bmp_writer::Bitmap b;
    b.width = b.height = 4;
    b.pixels.assign(16, 0x406080);
    std::filesystem::create_directories("pic");
    for (const char* name : {"try", "wall", "rightwall", "ceilinglampday", "ceilinglampnight"})
        ASSERT_TRUE(
            bmp_writer::WriteFile(std::string("pic/") + name + ".bmp", bmp_writer::Build(b)));
}

// What window k (from 1) acquires and releases, as the fake logs it.
void AppendLifetime(Lines& out, int k, bool fullscreen) {
    const std::string n = std::to_string(k);
    const std::string hwnd = "hwnd" + n, hdc = "hdc" + n, hglrc = "hglrc" + n;
    const char* title = k == 1 ? "Velmora 2" : "Tavrin Hallway Walkthrough";
    out.push_back("RegisterClassA OpenGL");
    if (fullscreen) {
        out.push_back("ChangeDisplaySettingsA 640x480x16 flags=4");
        out.push_back("ShowCursor 0");
    }
    out.push_back(std::string("CreateWindowExA OpenGL \"") + title + "\" " +
                  (fullscreen ? "style=0x86000000 ex=0x40000 at 0,0 640x480"
                              : "style=0x6cf0000 ex=0x40100 at 0,0 656x519"));
    out.push_back("GetDC " + hwnd);
    out.push_back("SetPixelFormat " + hdc + " 3");
    out.push_back("wglCreateContext " + hdc);
    out.push_back("wglMakeCurrent " + hdc + " " + hglrc);
    if (fullscreen) {
        out.push_back("ChangeDisplaySettingsA null flags=0");
        out.push_back("ShowCursor 1");
    }
    out.push_back("wglMakeCurrent null null");
    out.push_back("wglDeleteContext " + hglrc);
    out.push_back("ReleaseDC " + hwnd + " " + hdc);
    out.push_back("DestroyWindow " + hwnd);
    out.push_back("UnregisterClassA OpenGL");
}

// Texture names generated and not yet deleted, kept from the recorder's calls, which are
// then dropped: each frame records some 8,000 calls.
struct TextureTally {
    std::set<double> live;
    size_t mostLive = 0;

    void Take() {
        for (const GlCall& call : gl_recorder::Calls()) {
            if (call.name == "glGenTextures") live.insert(call.args[1]);
            if (call.name == "glDeleteTextures")
                for (size_t i = 1; i < call.args.size(); ++i) live.erase(call.args[i]);
            mostLive = std::max(mostLive, live.size());
        }
        gl_recorder::Calls().clear();
    }
};

TEST(DisplayToggleSoak, AThousandF1ReCreationsAcquireAndReleaseEachResourceOnceInOrder) {
    ScopedWorkDir dir;
    PutPictures();
    ResetProcessState();

    TextureTally textures;
    int frames = 0;
    fake_platform::SetCallHook([&](const std::string& line) {
        if (line.rfind("SwapBuffers", 0) != 0) return;
        ++frames;
        textures.Take();
    });
    // Yes at start: fullscreen first. Each F1 is seen on the next idle pass.
    for (int i = 0; i < kToggles; ++i) {
        fake_platform::QueueMessage(WM_KEYDOWN, VK_F1);
        fake_platform::QueueIdle();
    }
    fake_platform::QueueMessage(WM_KEYDOWN, VK_ESCAPE);
    fake_platform::QueueIdle();  // where Escape ends the loop
    fake_platform::SetIdleGuard(0);

    char commandLine[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, commandLine, SW_SHOW), 0);
    fake_platform::SetCallHook(nullptr);
    textures.Take();
    EXPECT_FALSE(fake_platform::GuardTripped());

    Lines expected;
    for (int k = 1; k <= kToggles + 1; ++k) AppendLifetime(expected, k, k % 2 == 1);
    const Lines lifetimes = fake_platform::LogOf(
        {"RegisterClassA", "UnregisterClassA", "ChangeDisplaySettingsA", "ShowCursor",
         "CreateWindowExA", "DestroyWindow", "GetDC", "ReleaseDC", "SetPixelFormat",
         "wglCreateContext", "wglMakeCurrent", "wglDeleteContext"});
    EXPECT_EQ(lifetimes.size(), expected.size());
    for (size_t i = 0; i < std::min(lifetimes.size(), expected.size()); ++i)
        ASSERT_EQ(lifetimes[i], expected[i]) << "line " << i << " of the lifetimes";

    EXPECT_EQ(frames, kToggles);  // one presented frame per toggle; Escape's is not
    EXPECT_EQ(fake_platform::Boxes().size(), 1u) << "only the start-up question";
    EXPECT_EQ(fake_platform::LiveWindowCount(), 0);
    EXPECT_EQ(fake_platform::LiveDeviceContextCount(), 0);
    EXPECT_EQ(fake_platform::LiveRenderContextCount(), 0);
    EXPECT_FALSE(fake_platform::DisplaySwitched());
    EXPECT_EQ(fake_platform::CursorDisplayCount(), 0);
    EXPECT_FALSE(fake_platform::ClassRegistered("OpenGL"));
    EXPECT_LE(textures.mostLive, size_t(kTextureSlotCount));

    ResetProcessState();
}

}  // namespace

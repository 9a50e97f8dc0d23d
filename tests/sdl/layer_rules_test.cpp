// The layer's decisions that need no display: window frames, the bits of its pixel
// format and the display-mode rule.
#include <gtest/gtest.h>

#include "window/sdl/rules.h"

namespace {

using namespace sdl_layer;

// The flags creation adds to an adjusted style. The tests add them too, so a rule that let them
// change the frame, the border or the sizing would fail here.
constexpr DWORD kClip = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

struct FrameCase {
    const char* name;
    DWORD style;
    bool menu;
};

// Each row changes the style bits or the menu flag, the two inputs the frame is worked out from.
const FrameCase kFrameCases[] = {
    {"fullscreen popup", WS_POPUP, false},
    {"windowed", WS_OVERLAPPEDWINDOW, false},
    {"windowed with a menu bar", WS_OVERLAPPEDWINDOW, true},
    {"caption without sizing frame", WS_CAPTION, false},
    {"bordered popup", WS_POPUP | WS_BORDER, false},
};

// The viewer adjusts without the clip flags and creates with them; the client area must
// come out exactly as asked whatever the style.
TEST(WindowFrame, CreationInvertsTheAdjustedRectangle) {
    for (const FrameCase& c : kFrameCases) {
        SCOPED_TRACE(c.name);
        RECT rect{0, 0, 640, 480};
        // A failed adjustment leaves nothing to measure, so the assertion ends the whole test and
        // the later rows do not run.
        ASSERT_TRUE(AdjustWindowRectEx(&rect, c.style, c.menu, WS_EX_APPWINDOW));
        // The rectangle starts at 0,0 but its left and top may have gone negative, so the outer
        // size is a difference: a frame of 4 on both sides gives -4 to 644, a width of 648.
        SDL_Point client =
            ClientSizeOf(rect.right - rect.left, rect.bottom - rect.top, c.style | kClip, c.menu);
        EXPECT_EQ(client.x, 640);
        EXPECT_EQ(client.y, 480);
    }
}

TEST(WindowFrame, PopupHasNoFrameAndWindowedGrowsUpAndLeft) {
    RECT popup{0, 0, 640, 480};
    AdjustWindowRectEx(&popup, WS_POPUP, FALSE, WS_EX_APPWINDOW);
    EXPECT_EQ(popup.left, 0);
    EXPECT_EQ(popup.top, 0);
    EXPECT_EQ(popup.right, 640);
    EXPECT_EQ(popup.bottom, 480);

    RECT windowed{0, 0, 640, 480};
    AdjustWindowRectEx(&windowed, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    EXPECT_LT(windowed.left, 0);
    EXPECT_LT(windowed.top, windowed.left);  // the title bar is above the client
    EXPECT_GT(windowed.right, 640);
    EXPECT_GT(windowed.bottom, 480);
    // A null rectangle must be refused with FALSE, not dereferenced.
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_POPUP, FALSE, 0));
}

TEST(WindowFrame, StyleDecidesBorderAndSizing) {
    EXPECT_TRUE(IsBorderless(WS_POPUP | kClip));
    EXPECT_FALSE(IsResizable(WS_POPUP | kClip));
    EXPECT_FALSE(IsBorderless(WS_OVERLAPPEDWINDOW | kClip));
    EXPECT_TRUE(IsResizable(WS_OVERLAPPEDWINDOW | kClip));
}

TEST(PixelFormat, PixelBitsCountAsWin32Counts) {
    // SDL gives this format 24 colour bits stored in four bytes; Win32 counts the unused byte too,
    // hence 32. RGB24 below really takes three bytes.
    EXPECT_EQ(PixelBitsOf(SDL_PIXELFORMAT_RGB888), 32);
    EXPECT_EQ(PixelBitsOf(SDL_PIXELFORMAT_RGB565), 16);
    EXPECT_EQ(PixelBitsOf(SDL_PIXELFORMAT_RGB24), 24);
}

// All three fields are marked as asked for; a case that leaves one out clears its bit in dmFields
// afterwards.
DEVMODEA ModeRequest(DWORD width, DWORD height, DWORD bits) {
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    return mode;
}

struct ModeCase {
    const char* name;
    DEVMODEA request;
    std::vector<DisplaySize> offered;
    DisplaySize desktop;
    int screenBits;
    LONG verdict;
};

TEST(DisplayMode, OfferedSizeAndADepthTheScreenHolds) {
    DEVMODEA heightOnly = ModeRequest(0, 480, 16);
    // Only the height counts now, so the width of 0 must be ignored. The desktop's 640 takes its
    // place and 640x480 is looked up, which is offered although the desktop itself is 640x768.
    heightOnly.dmFields = DM_PELSHEIGHT;
    DEVMODEA noDepth = ModeRequest(640, 480, 12);
    // The 12 stays in dmBitsPerPel. The same depth is refused when its flag is set, so success
    // here shows that the flag is what counts.
    noDepth.dmFields &= ~DM_BITSPERPEL;
    // clang-format off
    const ModeCase cases[] = {
        {"640x480 screen", ModeRequest(640, 480, 16), {{640, 480}}, {640, 480}, 32,
         DISP_CHANGE_SUCCESSFUL},
        {"1024x768 screen without that mode", ModeRequest(640, 480, 16), {{1024, 768}},
         {1024, 768}, 32, DISP_CHANGE_BADMODE},
        {"one of several modes", ModeRequest(640, 480, 16), {{1024, 768}, {800, 600}, {640, 480}},
         {1024, 768}, 32, DISP_CHANGE_SUCCESSFUL},
        {"32 bits on a 32-bit screen", ModeRequest(640, 480, 32), {{640, 480}}, {640, 480}, 32,
         DISP_CHANGE_SUCCESSFUL},
        {"32 bits on a 16-bit screen", ModeRequest(640, 480, 32), {{640, 480}}, {640, 480}, 16,
         DISP_CHANGE_BADMODE},
        {"a depth no display has", ModeRequest(640, 480, 12), {{640, 480}}, {640, 480}, 32,
         DISP_CHANGE_BADMODE},
        {"depth not asked", noDepth, {{640, 480}}, {640, 480}, 32, DISP_CHANGE_SUCCESSFUL},
        {"width not asked keeps the desktop's", heightOnly, {{640, 480}}, {640, 768}, 32,
         DISP_CHANGE_SUCCESSFUL},
        {"no modes at all", ModeRequest(640, 480, 16), {}, {640, 480}, 32, DISP_CHANGE_BADMODE},
    };
    // clang-format on
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayModeVerdict(c.request, c.offered, c.desktop, c.screenBits), c.verdict);
    }
}

}  // namespace

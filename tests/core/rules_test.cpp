// The core's rules that need no platform: which requests a layer's one pixel format
// serves, and the message parameters Win32 packs. The key message's rule is checked
// through the SDL layer's translation (tests/sdl/key_translation_test.cpp).
#include <gtest/gtest.h>

#include "support/viewer_pixel_format.h"
#include "window/win32_core/rules.h"

namespace {

using namespace win32_core;

// Checks two sets of pure functions by value, with no state shared between tests. For pixel
// formats, each row takes the viewer's own request, changes at most one field and asks CanServe
// whether the row's offered format still meets it. The message tests compare packed parameters
// with words worked out by hand.
struct FormatCase {
    const char* name;
    // A plain function pointer suffices because the rows' lambdas capture nothing; each edits the
    // request in place.
    void (*change)(PIXELFORMATDESCRIPTOR&);
    OfferedFormat format;
    bool served;
};

// Colour bits, then depth bits. A request for 32 colour bits is met by 32 but not by 16, and one
// for 24 depth bits is refused against 16.
constexpr OfferedFormat kTrueColour{32, 16};
constexpr OfferedFormat kHighColour{16, 16};

// clang-format off
const FormatCase kFormatCases[] = {
    {"the viewer's request", [](PIXELFORMATDESCRIPTOR&) {}, kTrueColour, true},
    {"the viewer's request on a 16-bit screen", [](PIXELFORMATDESCRIPTOR&) {}, kHighColour, true},
    {"single-buffered", [](PIXELFORMATDESCRIPTOR& r) { r.dwFlags &= ~PFD_DOUBLEBUFFER; }, kTrueColour, true},
    {"32 colour bits", [](PIXELFORMATDESCRIPTOR& r) { r.cColorBits = 32; }, kTrueColour, true},
    {"32 colour bits on a 16-bit screen", [](PIXELFORMATDESCRIPTOR& r) { r.cColorBits = 32; }, kHighColour, false},
    {"24 depth bits", [](PIXELFORMATDESCRIPTOR& r) { r.cDepthBits = 24; }, kTrueColour, false},
    {"alpha", [](PIXELFORMATDESCRIPTOR& r) { r.cAlphaBits = 8; }, kTrueColour, false},
    {"stencil", [](PIXELFORMATDESCRIPTOR& r) { r.cStencilBits = 8; }, kTrueColour, false},
    {"accumulation", [](PIXELFORMATDESCRIPTOR& r) { r.cAccumBits = 32; }, kTrueColour, false},
    {"aux buffer", [](PIXELFORMATDESCRIPTOR& r) { r.cAuxBuffers = 1; }, kTrueColour, false},
    {"colour index", [](PIXELFORMATDESCRIPTOR& r) { r.iPixelType = 1; }, kTrueColour, false},
    {"no OpenGL", [](PIXELFORMATDESCRIPTOR& r) { r.dwFlags &= ~PFD_SUPPORT_OPENGL; }, kTrueColour, false},
    {"stereo", [](PIXELFORMATDESCRIPTOR& r) { r.dwFlags |= 0x2; }, kTrueColour, false},
};
// clang-format on

TEST(PixelFormat, RequestsTheOfferedFormatServes) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that one row's change does not leak into the next.
        PIXELFORMATDESCRIPTOR request = ViewerPixelFormat();
        c.change(request);
        EXPECT_EQ(CanServe(request, c.format), c.served);
    }
}

TEST(MessageParameters, SizeCarriesWidthLowAndHeightHigh) {
    // 480 is 0x01E0 and 640 is 0x0280. The cast compares the low 32 bits whatever the width of
    // LPARAM.
    EXPECT_EQ(static_cast<uint32_t>(SizeLParam(640, 480)), 0x01E00280u);
    EXPECT_EQ(SizeLParam(0, 0), 0);  // a minimised window
    // The widest value a word can hold: 65535 fills the low half as 0xFFFF and must not spill into
    // the height, giving 0x0001FFFF.
    LPARAM large = SizeLParam(65535, 1);
    EXPECT_EQ(LOWORD(large), 65535);
    EXPECT_EQ(HIWORD(large), 1);
}

TEST(MessageParameters, ActivateCarriesTheMinimisedStateHigh) {
    EXPECT_EQ(ActivateWParam(WA_ACTIVE, false), 0x00000001u);
    EXPECT_EQ(ActivateWParam(WA_INACTIVE, false), 0x00000000u);
    // With the high word set, the whole value is no longer equal to WA_INACTIVE, so a receiver has
    // to take the low word before comparing.
    WPARAM minimised = ActivateWParam(WA_INACTIVE, true);
    EXPECT_EQ(LOWORD(minimised), WA_INACTIVE);
    EXPECT_NE(HIWORD(minimised), 0);
    EXPECT_EQ(ActivateWParam(WA_ACTIVE, true), 0x00010001u);
}

}  // namespace

// The screen saver held off by SDL's own means, as on Wayland (the compositor's
// idle-inhibit protocol, or the desktop's D-Bus screen saver): exactly while a window of
// ours is active and not minimised. SDL's offscreen driver has no X server, so the layer
// takes that road there; SDL tells whether it holds the saver off.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "window/sdl/layer.h"

namespace {

TEST(ScreenSaver, SdlHoldsItOffExactlyWhileAWindowOfOursIsActive) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sdl_layer::ResetLayer();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "SaverTest";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "SaverTest", "saver", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "a hidden window is not active";
    ShowWindow(window, SW_SHOW);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "the active window holds it off";
    DestroyWindow(window);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "with no active window it may start";
    UnregisterClassA("SaverTest", windowClass.hInstance);
    sdl_layer::ResetLayer();
}

}  // namespace

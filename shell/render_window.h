// The one render window: its window class, display mode, device context, pixel format
// and OpenGL rendering context, built and released in a fixed order.
#pragma once

#include "window/platform.h"

// The handles of the render window; each is null while its resource is not held.
struct RenderWindow {
    HINSTANCE instanceHandle = nullptr;
    HWND windowHandle = nullptr;
    HDC deviceContext = nullptr;  // every frame is presented on it
    HGLRC renderContext = nullptr;
    // The mode the window was made in: the display is switched while it is set. A refused
    // mode that the user took windowed mode for instead leaves it false.
    bool fullscreen = false;
};

extern RenderWindow renderWindow;

// The pixel format every window asks for: filled by the first creation that gets as far as
// choosing a format (nSize is 0 until then), passed on unchanged by every later one.
extern PIXELFORMATDESCRIPTOR pixelFormatRequest;

// The last step of a creation, on the new current context: InitRenderState. It never
// fails; tests swap in one that does, to reach the "Initialization Failed." path.
extern bool (*renderDefaultsInitializer)();

// Builds the window with a client area of width x height, in fullscreen also switching the
// display to width x height x bits. True: shown, focused, its context current, projection
// and defaults set. False: the failure has been reported in a box and what the call had
// acquired from the window on has been released. renderWindow.fullscreen says which mode
// the window took.
bool CreateRenderWindow(const char* title, int width, int height, int bits, bool fullscreen);

// Gives the display back its usual mode when the window is fullscreen, then releases the
// context, device context, window and class, reporting each failed release in a box.
// Accepts a partly built window; leaves every handle null.
void DestroyRenderWindow();

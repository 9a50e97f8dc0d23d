// The window procedure of the viewer's window class.
#pragma once

#include "window/platform.h"

// Records key presses and releases, tracks whether the window is minimised, re-projects on
// a size change, turns a close request into the quit request and swallows screen-saver and
// monitor power-down requests. Every other message gets the default handling.
LRESULT CALLBACK ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

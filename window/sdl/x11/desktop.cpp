// The desktop's monitors, read on a connection of their own: SDL's may not exist yet.
#include "window/sdl/x11/desktop.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace sdl_layer {
namespace {

// NOTE: SDL 2.26 counts XRandR's outputs, not its monitors: a screen split with
// `xrandr --setmonitor` is one display to SDL, and a box centred on it straddles the join.
void ReadMonitors(Display* display, Window root, std::vector<SDL_Rect>& monitors) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; info && i < count; ++i) {
        const SDL_Rect rect{info[i].x, info[i].y, info[i].width, info[i].height};
        if (info[i].primary)
            monitors.insert(monitors.begin(), rect);
        else
            monitors.push_back(rect);
    }
    if (info) XRRFreeMonitors(info);
}

}  // namespace

bool ReadX11Desktop(X11Desktop& desktop) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    int event = 0, error = 0;
    if (XRRQueryExtension(display, &event, &error)) ReadMonitors(display, root, desktop.monitors);
    Window rootBack = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    desktop.pointerOnScreen =
        XQueryPointer(display, root, &rootBack, &child, &x, &y, &windowX, &windowY, &mask);
    desktop.pointer = SDL_Point{x, y};
    XCloseDisplay(display);
    return true;
}

}  // namespace sdl_layer

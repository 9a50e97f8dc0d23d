// The desktop's scale and monitors, read on a connection of their own: SDL's may not
// exist yet, and its copy of the resources is the one of its start.
#include "window/sdl/x11/desktop.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <cstring>

namespace sdl_layer {
namespace {

// The value of "Xft.dpi:" in the resources the desktop put on the root window (what
// X11 desktops set for their scale, as `xrdb` does).
int XftDpi(Display* display) {
    const char* resources = XResourceManagerString(display);
    for (const char* line = resources; line && *line;) {
        const char* end = std::strchr(line, '\n');
        if (std::strncmp(line, "Xft.dpi:", 8) == 0) {
            const double dpi = std::strtod(line + 8, nullptr);
            return dpi > 0 && dpi < 10000 ? static_cast<int>(dpi + 0.5) : 0;
        }
        line = end ? end + 1 : nullptr;
    }
    return 0;
}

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
    desktop.dpi = XftDpi(display);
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

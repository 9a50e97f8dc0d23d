// Whether the X display the environment names can be reached, asked before SDL tries.
//
// NOTE: without a reachable display SDL 2.26 tries Wayland and then zenity for its
// boxes, and their errors ("zenity reported error or failed to launch", "XDG_RUNTIME_DIR
// is invalid") say nothing of the display; the user is told about the display first.
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

#include "window/sdl/layer.h"

namespace sdl_layer {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string FindMissingDisplay() {
    // Another window system named, or a video driver of SDL's chosen: SDL's judgement.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (IsSet("WAYLAND_DISPLAY") || (driver && *driver && std::strcmp(driver, "x11") != 0))
        return "";
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return "No display: DISPLAY is not set";
    Display* display = XOpenDisplay(name);
    if (!display)
        return std::string("The display '") + name + "' that DISPLAY names cannot be opened";
    XCloseDisplay(display);
    return "";
}

}  // namespace

const std::string& MissingDisplay() {
    std::optional<std::string>& missing = State().missingDisplay;
    if (!missing) missing = FindMissingDisplay();
    return *missing;
}

}  // namespace sdl_layer

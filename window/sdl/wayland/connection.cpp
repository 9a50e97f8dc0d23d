/*
 * Reads the lasting error of a window's Wayland connection, ends the process on one, and probes
 * for free descriptors before drawing.
 */
#include "window/sdl/wayland/connection.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sdl_layer {

int WaylandConnectionError(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the version is filled in first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return 0;
    return info.info.wl.display ? wl_display_get_error(info.info.wl.display) : 0;
}

void EndOnWaylandError(int error) {
    if (error == 0) return;
    std::fprintf(stderr, "hallway: the Wayland compositor closed the connection (%s)\n",
                 std::strerror(error));
    std::exit(1);
}

bool WaylandCanDraw(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return true;
    constexpr int kNeeded = 4;  // two buffers, each a file and its copy for the compositor
    // The copies stay open until counted, else each would reuse the same free slot; with 3 free,
    // count stops at 3 and the answer is false.
    int held[kNeeded], count = 0;
    while (count < kNeeded && (held[count] = fcntl(0, F_DUPFD_CLOEXEC, 0)) >= 0) ++count;
    for (int i = 0; i < count; ++i) close(held[i]);
    return count == kNeeded;
}

}  // namespace sdl_layer

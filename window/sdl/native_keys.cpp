// The choice of the native key source, and the keys of a window system without one.
#include "window/sdl/native_keys.h"

#include <SDL_syswm.h>

#include "window/sdl/keys.h"
#include "window/sdl/layer.h"
#include "window/sdl/wayland/native_keys.h"
#include "window/sdl/x11/native_keys.h"

namespace sdl_layer {
namespace {

// Without a source every key event SDL reports is let through, to the window SDL
// names: a key that is held when the window loses the focus then gets SDL's made-up
// release, which Win32 would not send, but no key is lost.
void PassSdlKey(const SDL_KeyboardEvent& event, PassedKeys& out) {
    const Window* window = FindWindowBySdlId(event.windowID);
    out.push_back({window ? window->handle : Core().focusWindow, event, 0});
}

const NativeKeySource& SdlKeysAlone() {
    static const NativeKeySource source{
        nullptr,     // start
        nullptr,     // pumped
        nullptr,     // beforeEvent
        nullptr,     // systemEvent
        PassSdlKey,  // keyEvent
        nullptr,     // otherEvent
        nullptr,     // endBatch
        nullptr,     // letterOf
    };
    return source;
}

const NativeKeySource& SourceFor(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return SdlKeysAlone();
    switch (info.subsystem) {
        case SDL_SYSWM_X11: return X11NativeKeys();
        case SDL_SYSWM_WAYLAND: return WaylandNativeKeys();
        default: return SdlKeysAlone();
    }
}

}  // namespace

void StartNativeKeys(SDL_Window* window) {
    LayerState& state = State();
    if (state.nativeKeys) return;
    state.nativeKeys = &SourceFor(window);
    if (state.nativeKeys->start) state.nativeKeys->start(window);
}

const NativeKeySource& NativeKeys() {
    const NativeKeySource* chosen = State().nativeKeys;
    return chosen ? *chosen : SdlKeysAlone();
}

UINT VirtualKeyInLayout(const SDL_KeyboardEvent& event) {
    const NativeKeySource& source = NativeKeys();
    return VirtualKeyOf(event.keysym, source.letterOf ? source.letterOf(event) : 0);
}

}  // namespace sdl_layer

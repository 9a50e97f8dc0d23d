// The screen saver, held off while a window of ours is active: through the X server's
// own saver where it has one, else by SDL's own means (on Wayland the compositor's
// idle-inhibit protocol for our surfaces, or the desktop's D-Bus screen saver).
#include "window/sdl/layer.h"

namespace sdl_layer {

void UpdateScreenSaver() {
    LayerState& state = State();
    Window* active = FindWindow(Core().activeWindow);
    bool holdOff = active && active->visible && active->sizeKind != SIZE_MINIMIZED;
    bool held = state.screenSaverDisplay != nullptr || state.screenSaverBySdl;
    if (holdOff == held) return;
    if (!holdOff) {
        if (state.screenSaverDisplay) LetXScreenSaverStart(state.screenSaverDisplay);
        if (state.screenSaverBySdl) SDL_EnableScreenSaver();
        state.screenSaverDisplay = nullptr;
        state.screenSaverBySdl = false;
        return;
    }
    state.screenSaverDisplay = HoldOffXScreenSaver(active->sdl);
    if (state.screenSaverDisplay) return;
    SDL_DisableScreenSaver();
    state.screenSaverBySdl = true;
}

}  // namespace sdl_layer

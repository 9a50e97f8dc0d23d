// The pixel format and WGL-style rendering contexts over SDL's GL.
//
// NOTE: X11 fixes a window's GL visual when the native window is made, while Win32 sets
// the pixel format after CreateWindowExA. Every window of the viewer asks for the same
// format, so CreateWindowExA makes the native window with that one format (index 1),
// which the core's ChoosePixelFormat matches requests against and its SetPixelFormat
// records, once per window.
#include "window/sdl/layer.h"

namespace sdl_layer {
namespace {

constexpr int kLayerDepthBits = 16;

Context* FindContext(HGLRC handle) { return FindIn(State().contexts, handle); }

Window* DrawableWindow(HDC dc) { return static_cast<Window*>(FindDrawableRecord(dc)); }

}  // namespace

// NOTE: SDL unloads libGL when its last GL window goes; a context deleted after its
// window would then call into a closed library. Holding the library ourselves keeps it
// loaded for the whole run. Loading it (and the driver SDL tries it with) took 62% of
// the time to the start-up question, which needs no GL: the question's box loads it
// while it waits for the answer (boxes.cpp), else the first window does.
bool HoldGlLibrary() {
    LayerState& state = State();
    if (state.glLibraryAsked || !state.videoReady) return false;
    state.glLibraryAsked = true;
    SDL_GL_LoadLibrary(nullptr);
    return true;
}

void SetLayerGlAttributes() {
    HoldGlLibrary();
    // RGBA with at least 16 colour bits, double-buffered, at least 16 depth bits, no
    // alpha, stencil, accumulation or multisampling; sizes are minimums for GLX.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, kLayerDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STEREO, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    // WGL contexts share nothing unless asked to.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

}  // namespace sdl_layer

// The colour bits are what a pixel of the window's visual takes; the depth bits the
// minimum asked of GLX. A window made without GL has no format.
bool win32_core::OfferedFormatOf(const WindowRecord& record, OfferedFormat* format) {
    const auto& window = static_cast<const sdl_layer::Window&>(record);
    if (!window.glCapable) return false;
    *format = {sdl_layer::PixelBitsOf(SDL_GetWindowPixelFormat(window.sdl)),
               sdl_layer::kLayerDepthBits};
    return true;
}

using namespace sdl_layer;

HGLRC wglCreateContext(HDC dc) {
    Window* window = DrawableWindow(dc);
    if (!window) return nullptr;
    // NOTE: SDL makes a new context current at once; WGL leaves the current one as it
    // was, so it is put back.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GLContext gl = SDL_GL_CreateContext(window->sdl);
    SDL_GL_MakeCurrent(previous ? previousWindow : nullptr, previous);
    if (!gl) return nullptr;
    HGLRC handle = NewHandle<HGLRC>();
    State().contexts[handle] = Context{gl};
    return handle;
}

BOOL wglMakeCurrent(HDC dc, HGLRC handle) {
    if (!handle) {
        if (State().videoReady) SDL_GL_MakeCurrent(nullptr, nullptr);
        return TRUE;
    }
    Context* context = FindContext(handle);
    Window* window = DrawableWindow(dc);
    if (!context || !window) return FALSE;
    return SDL_GL_MakeCurrent(window->sdl, context->gl) == 0 ? TRUE : FALSE;
}

BOOL wglDeleteContext(HGLRC handle) {
    Context* context = FindContext(handle);
    if (!context) return FALSE;
    // SDL first makes a current context not current, as WGL does.
    SDL_GL_DeleteContext(context->gl);
    State().contexts.erase(handle);
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    Window* window = DrawableWindow(dc);
    // SDL swaps only the window whose context is current.
    if (!window || SDL_GL_GetCurrentWindow() != window->sdl) return FALSE;
    SDL_GL_SwapWindow(window->sdl);
    return TRUE;
}

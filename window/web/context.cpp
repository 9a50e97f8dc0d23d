// The pixel format and WGL-style rendering contexts over the canvas's
// WebGL context, and the buffer swap that gives the browser its turn.
//
// NOTE: a canvas has one WebGL context for its whole life, and that context draws only
// into its own canvas. A window therefore carries at most one rendering context at a time,
// and a context is made current only with the DC of the window it was made for.
#include "window/web/gl/webgl.h"
#include "window/web/layer.h"
#include "window/web/page.h"

namespace web_layer {
namespace {

Context* FindContext(HGLRC handle) { return FindIn(State().contexts, handle); }

Window* DrawableWindow(HDC dc) { return static_cast<Window*>(FindDrawableRecord(dc)); }

}  // namespace
}  // namespace web_layer

// The one format every canvas offers: RGB with 8 bits a channel, no alpha (the canvas is
// opaque), at least 16 depth bits, double-buffered (the page presents between frames).
bool win32_core::OfferedFormatOf(const WindowRecord&, OfferedFormat* format) {
    *format = {24, 16};
    return true;
}

using namespace web_layer;

HGLRC wglCreateContext(HDC dc) {
    Window* window = DrawableWindow(dc);
    if (!window || window->hasContext) return nullptr;
    const int page = web_gl_context_create(HandleNumber(window->handle));
    if (!page) return nullptr;
    window->hasContext = true;
    const HGLRC handle = NewHandle<HGLRC>();
    State().contexts[handle] = Context{dc, web_gl::CreateFixedContext(page)};
    return handle;
}

BOOL wglMakeCurrent(HDC dc, HGLRC handle) {
    LayerState& state = State();
    if (!handle) {
        state.currentContext = nullptr;
        web_gl::MakeFixedContextCurrent(nullptr);
        return TRUE;
    }
    Context* context = FindContext(handle);
    if (!context || !DrawableWindow(dc) || context->dc != dc) return FALSE;
    state.currentContext = handle;
    web_gl::MakeFixedContextCurrent(context->gl);
    return TRUE;
}

BOOL wglDeleteContext(HGLRC handle) {
    LayerState& state = State();
    Context* context = FindContext(handle);
    if (!context) return FALSE;
    // A current context is made not current first, as WGL does.
    if (state.currentContext == handle) wglMakeCurrent(nullptr, nullptr);
    if (Window* window = FindWindowByDc(context->dc)) window->hasContext = false;
    web_gl_context_delete(web_gl::PageContextOf(context->gl));
    web_gl::DeleteFixedContext(context->gl);
    state.contexts.erase(handle);
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    LayerState& state = State();
    Context* context = FindContext(state.currentContext);
    const bool presentable = DrawableWindow(dc) && context && context->dc == dc;
    // NOTE: the browser shows a canvas only when the program gives it control; every swap
    // does, failed or not, so that a loop of failing swaps still lets the page live.
    web_wait_frame();
    return presentable ? TRUE : FALSE;
}

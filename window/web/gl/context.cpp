// The fixed-function contexts of the web layer's OpenGL subset: made, made current and
// deleted with the layer's rendering contexts, each starting from OpenGL's initial state.
#include "window/web/gl/state.h"
#include "window/web/gl/webgl.h"

namespace web_gl {
namespace {

FixedContext* current = nullptr;

}  // namespace

Matrix Identity() { return Matrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
            r.m[col * 4 + row] = sum;
        }
    return r;
}

FixedContext* Current() { return current; }

Matrix& CurrentMatrix(FixedContext& c) {
    return c.matrixMode == GL_PROJECTION ? c.projection : c.modelview;
}

FixedContext* CreateFixedContext(int page) {
    FixedContext* c = new FixedContext;
    c->page = page;
    c->anySize = web_gl_context_any_size(page) != 0;
    // Light 0 alone is white by default; the others are black.
    for (int i = 0; i < 4; ++i) c->lights[0].diffuse[i] = c->lights[0].specular[i] = 1;
    c->textures[0] = Texture{};
    return c;
}

void DeleteFixedContext(FixedContext* context) {
    if (current == context) current = nullptr;
    delete context;
}

void MakeFixedContextCurrent(FixedContext* context) {
    current = context;
    if (context) web_gl_make_current(context->page);
}

int PageContextOf(const FixedContext* context) { return context ? context->page : 0; }

}  // namespace web_gl

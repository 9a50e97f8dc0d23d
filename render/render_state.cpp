#include "render/render_state.h"

#include "render/gl.h"
#include "render/texture_slots.h"

void ResizeProjection(int width, int height) {
    if (height == 0) height = 1;  // width stays unguarded: 0 x 0 when minimised is fine
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane is the float 0.1 widened, not the double nearest to 0.1.
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height),
                   static_cast<double>(0.1f), 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool InitRenderState() {
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    ReadTextureLimit();  // a new context may take other sizes than the last
    return true;
}

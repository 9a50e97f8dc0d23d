// OpenGL 1.1 and GLU, as the renderer uses them. Nothing of the platform: the Windows
// GL headers bring the calling-convention macros they need themselves.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

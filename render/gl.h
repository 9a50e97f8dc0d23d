// OpenGL 1.1 and GLU, as the renderer uses them. The platform header comes first
// because the Windows GL headers need its calling-convention macros.
#pragma once

#include "window/platform.h"

#include <GL/gl.h>
#include <GL/glu.h>

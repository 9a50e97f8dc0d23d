#include "render/lighting_rig.h"

#include "render/gl.h"

namespace {

// Serves as every light colour's alpha and as the x and y of the lights on the axis.
constexpr GLfloat lightEpsilon = 0.001f;

const GLfloat lightSpecular[4] = {1.0f, 1.0f, 1.0f, lightEpsilon};
const GLfloat lightAmbient[4] = {0.0f, 0.0f, 0.0f, lightEpsilon};
const GLfloat lightDiffuse[4] = {0.8f, 0.8f, 0.8f, lightEpsilon};

const GLfloat lightPositions[4][4] = {
    {lightEpsilon, lightEpsilon, -8.0f, 1.0f},
    {1.0f, 1.0f, -3.0f, 1.0f},
    {lightEpsilon, lightEpsilon, 2.0f, 1.0f},
    {lightEpsilon, lightEpsilon, 8.0f, 1.0f},
};

const GLenum kLights[4] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3};

}  // namespace

void ApplyLightingRig(bool lightsOn) {
    if (!lightsOn) {
        glDisable(GL_LIGHTING);
        for (GLenum light : kLights) glDisable(light);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        glLightfv(kLights[i], GL_SPECULAR, lightSpecular);
        glLightfv(kLights[i], GL_AMBIENT, lightAmbient);
        glLightfv(kLights[i], GL_DIFFUSE, lightDiffuse);
        glLightfv(kLights[i], GL_POSITION, lightPositions[i]);
        // Lighting as a whole comes on together with the first light.
        if (i == 0) glEnable(GL_LIGHTING);
        glEnable(kLights[i]);
    }
}

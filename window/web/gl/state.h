// The state of one fixed-function context of the web layer's OpenGL 1.1 subset, shared
// by its files. Matrices are column-major floats, as OpenGL keeps them.
#pragma once

#include <map>
#include <vector>

#include "render/gl.h"
#include "window/web/gl/gl.h"

namespace web_gl {

struct Matrix {
    float m[16];
};
Matrix Identity();
Matrix Multiply(const Matrix& a, const Matrix& b);  // a * b

struct Light {
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float position[4] = {0, 0, 1, 0};  // in eye coordinates, as given through the modelview
    bool enabled = false;
};
constexpr int kLightCount = 8;

struct Texture {
    int page = 0;  // the page's WebGL texture, made with the first image
    int width = 0;
    int height = 0;
    bool hasImage = false;
    GLenum minFilter = GL_NEAREST_MIPMAP_LINEAR;
    GLenum magFilter = GL_LINEAR;
    GLenum wrapS = GL_REPEAT;
    GLenum wrapT = GL_REPEAT;
};

// A vertex as glVertex3f saw it: eye position, normal and texture coordinates.
struct Vertex {
    float eye[4];
    float normal[3];
    float texCoord[2];
};

struct FixedContext {
    int page = 0;
    bool anySize = false;  // the page's context takes textures whose sides are no powers of two
    GLenum matrixMode = GL_MODELVIEW;
    Matrix modelview = Identity();
    Matrix projection = Identity();
    bool depthTest = false;
    bool lighting = false;
    bool texture2D = false;
    GLenum depthFunc = GL_LESS;
    GLenum shadeModel = GL_SMOOTH;
    float clearColour[4] = {0, 0, 0, 0};
    float clearDepth = 1;
    int unpackAlignment = 4;
    Light lights[kLightCount];
    float normal[3] = {0, 0, 1};
    float texCoord[2] = {0, 0};
    std::map<GLuint, Texture> textures;  // 0 is the default texture object
    GLuint boundTexture = 0;
    GLuint nextName = 1;
    bool inBegin = false;
    GLenum primitive = 0;
    std::vector<Vertex> batch;
    std::vector<float> drawn;  // per vertex: clip x y z w, colour r g b a, s t
};

FixedContext* Current();
Matrix& CurrentMatrix(FixedContext& c);

// Lights, shades, triangulates and hands one glBegin/glEnd batch to the page.
void DrawBatch(FixedContext& c);

}  // namespace web_gl

// A glBegin/glEnd batch as OpenGL 1.1 draws it: each vertex lit in eye coordinates by
// the enabled lights with the default material and light model, quads split into two
// triangles, then projected and handed to WebGL with the texture in force.
#include <cmath>

#include "window/web/gl/state.h"
#include "window/web/gl/webgl.h"

namespace web_gl {
namespace {

// OpenGL's initial material and light model: nothing sets either.
constexpr float kMaterialAmbient = 0.2f;
constexpr float kMaterialDiffuse = 0.8f;
constexpr float kMaterialSpecular = 0.0f;
constexpr float kMaterialShininess = 0.0f;
constexpr float kSceneAmbient = 0.2f;

struct NormalMatrix {
    float m[9];  // row-major: the inverse transpose of the modelview's upper 3x3
};

NormalMatrix NormalMatrixOf(const Matrix& modelview) {
    const float* a = modelview.m;  // column-major: a[col * 4 + row]
    const float m00 = a[0], m01 = a[4], m02 = a[8];
    const float m10 = a[1], m11 = a[5], m12 = a[9];
    const float m20 = a[2], m21 = a[6], m22 = a[10];
    const float c00 = m11 * m22 - m12 * m21, c01 = m12 * m20 - m10 * m22,
                c02 = m10 * m21 - m11 * m20;
    const float c10 = m02 * m21 - m01 * m22, c11 = m00 * m22 - m02 * m20,
                c12 = m01 * m20 - m00 * m21;
    const float c20 = m01 * m12 - m02 * m11, c21 = m02 * m10 - m00 * m12,
                c22 = m00 * m11 - m01 * m10;
    const float det = m00 * c00 + m01 * c01 + m02 * c02;
    const float inv = det != 0 ? 1 / det : 0;
    // The cofactor matrix over the determinant is the inverse transposed.
    return NormalMatrix{{c00 * inv, c01 * inv, c02 * inv, c10 * inv, c11 * inv, c12 * inv,
                         c20 * inv, c21 * inv, c22 * inv}};
}

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

void Normalise(float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// The lit colour of one vertex; the eye looks down -z from the origin (no local viewer).
void LightVertex(const FixedContext& c, const Vertex& v, const NormalMatrix& nm, float out[4]) {
    float n[3];
    for (int row = 0; row < 3; ++row)
        n[row] = nm.m[row * 3] * v.normal[0] + nm.m[row * 3 + 1] * v.normal[1] +
                 nm.m[row * 3 + 2] * v.normal[2];
    float rgb[3] = {kMaterialAmbient * kSceneAmbient, kMaterialAmbient * kSceneAmbient,
                    kMaterialAmbient * kSceneAmbient};
    for (const Light& light : c.lights) {
        if (!light.enabled) continue;
        float toLight[3];
        if (light.position[3] != 0) {
            for (int i = 0; i < 3; ++i)
                toLight[i] = light.position[i] / light.position[3] - v.eye[i] / v.eye[3];
        } else {
            for (int i = 0; i < 3; ++i) toLight[i] = light.position[i];
        }
        Normalise(toLight);
        const float nDotL = n[0] * toLight[0] + n[1] * toLight[1] + n[2] * toLight[2];
        float half[3] = {toLight[0], toLight[1], toLight[2] + 1};
        Normalise(half);
        const float nDotH = std::fmax(0.0f, n[0] * half[0] + n[1] * half[1] + n[2] * half[2]);
        for (int i = 0; i < 3; ++i) {
            rgb[i] += kMaterialAmbient * light.ambient[i];
            if (nDotL > 0) {
                rgb[i] += nDotL * kMaterialDiffuse * light.diffuse[i];
                rgb[i] +=
                    std::pow(nDotH, kMaterialShininess) * kMaterialSpecular * light.specular[i];
            }
        }
    }
    for (int i = 0; i < 3; ++i) out[i] = Clamp01(rgb[i]);
    out[3] = 1;  // the material's diffuse alpha
}

// A vertex as the page draws it: clip coordinates, colour, texture coordinates.
struct Drawn {
    float v[10];
};
constexpr int kW = 3;

Drawn Project(const FixedContext& c, const Vertex& v, const float colour[4]) {
    Drawn d;
    const float* p = c.projection.m;
    for (int row = 0; row < 4; ++row)
        d.v[row] = p[row] * v.eye[0] + p[4 + row] * v.eye[1] + p[8 + row] * v.eye[2] +
                   p[12 + row] * v.eye[3];
    for (int i = 0; i < 4; ++i) d.v[4 + i] = colour[i];
    d.v[8] = v.texCoord[0];
    d.v[9] = v.texCoord[1];
    return d;
}

// Distance inside the near plane (z >= -w); the corners of the hallway's panels lie on
// the eye's own plane (w = 0), which the page's rasteriser cannot be given unclipped.
float NearDistance(const Drawn& d) { return d.v[2] + d.v[kW]; }

Drawn Between(const Drawn& a, const Drawn& b, float t) {
    Drawn d;
    for (int i = 0; i < 10; ++i) d.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
    return d;
}

// Clips a triangle at the near plane, as OpenGL does before dividing by w, and hands
// what is left on as triangles.
void EmitClipped(FixedContext& c, const Drawn (&triangle)[3]) {
    Drawn kept[4];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const Drawn& a = triangle[i];
        const Drawn& b = triangle[(i + 1) % 3];
        const float da = NearDistance(a), db = NearDistance(b);
        if (da >= 0) kept[count++] = a;
        if ((da >= 0) != (db >= 0)) kept[count++] = Between(a, b, da / (da - db));
    }
    for (int i = 1; i + 1 < count; ++i)
        for (const Drawn* d : {&kept[0], &kept[i], &kept[i + 1]})
            c.drawn.insert(c.drawn.end(), d->v, d->v + 10);
}

// The texture the fragments take, or 0: an incomplete texture draws as if texturing
// were off, as in OpenGL 1.1 (WebGL would draw it black).
int TextureInForce(const FixedContext& c) {
    if (!c.texture2D) return 0;
    auto it = c.textures.find(c.boundTexture);
    if (it == c.textures.end()) return 0;
    const Texture& t = it->second;
    const bool needsMipmaps = t.minFilter != GL_NEAREST && t.minFilter != GL_LINEAR;
    return t.hasImage && !needsMipmaps ? t.page : 0;
}

}  // namespace

void DrawBatch(FixedContext& c) {
    const int perPrimitive = c.primitive == GL_QUADS ? 4 : 3;
    const size_t whole = c.batch.size() / perPrimitive * perPrimitive;
    if (whole == 0) return;
    std::vector<float> colours(whole * 4, 1.0f);  // the current colour, white, when unlit
    if (c.lighting) {
        const NormalMatrix nm = NormalMatrixOf(c.modelview);
        for (size_t i = 0; i < whole; ++i) LightVertex(c, c.batch[i], nm, &colours[i * 4]);
    }
    if (c.shadeModel == GL_FLAT) {
        // A flat primitive takes the colour of its last vertex.
        for (size_t first = 0; first < whole; first += perPrimitive)
            for (int k = 0; k < perPrimitive - 1; ++k)
                for (int i = 0; i < 4; ++i)
                    colours[(first + k) * 4 + i] = colours[(first + perPrimitive - 1) * 4 + i];
    }
    c.drawn.clear();
    // Quads are split along the diagonal from their second to their fourth vertex.
    static const int kQuadOrder[6] = {0, 1, 3, 1, 2, 3};
    static const int kTriangleOrder[3] = {0, 1, 2};
    const int* order = perPrimitive == 4 ? kQuadOrder : kTriangleOrder;
    const int emitted = perPrimitive == 4 ? 6 : 3;
    for (size_t first = 0; first < whole; first += perPrimitive)
        for (int k = 0; k < emitted; k += 3) {
            Drawn triangle[3];
            for (int j = 0; j < 3; ++j) {
                const size_t at = first + order[k + j];
                triangle[j] = Project(c, c.batch[at], &colours[at * 4]);
            }
            EmitClipped(c, triangle);
        }
    web_gl_draw(c.drawn.data(), int(c.drawn.size() / 10), TextureInForce(c), c.depthTest,
                int(c.depthFunc));
}

}  // namespace web_gl

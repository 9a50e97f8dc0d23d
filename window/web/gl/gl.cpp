// OpenGL 1.1 entry points of the web layer's subset: exactly those the hallway calls,
// with OpenGL's meaning and initial state, on WebGL 2 or 1 (neither has a fixed-function
// pipeline). Calls outside glBegin/glEnd rules or with values OpenGL rejects change
// nothing, as OpenGL's errors would; the error state is never read, so none is kept.
#include <cmath>

#include "window/web/gl/state.h"
#include "window/web/gl/webgl.h"

namespace web_gl {
namespace {

// Zero and negative sizes fail first. Then n & (n - 1) clears the lowest set bit: 64 & 63 is 0 and
// passes, 96 & 95 is 64 and fails.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The bound object, made on first use as glBindTexture makes unused names.
Texture& BoundTexture(FixedContext& c) { return c.textures[c.boundTexture]; }

// The new matrix goes on the right, so the transform given last acts on vertices first:
// glTranslatef and then glRotatef turns a vertex about its own origin before moving it.
void MultiplyCurrent(FixedContext& c, const Matrix& m) {
    Matrix& target = CurrentMatrix(c);
    target = Multiply(target, m);
}

// Outside glBegin/glEnd, where OpenGL accepts state changes.
FixedContext* StateTarget() {
    // Null both without a current context and inside a batch, so one test in the callers covers
    // the two cases. DrawBatch relies on this: it derives one normal matrix for the whole batch,
    // which holds only if the modelview cannot change between vertices.
    FixedContext* c = Current();
    return c && !c->inBegin ? c : nullptr;
}

// Points into the context's own state, or is null for a capability outside the subset, which
// SetCapability then ignores.
bool* Capability(FixedContext& c, GLenum cap) {
    switch (cap) {
        case GL_DEPTH_TEST: return &c.depthTest;
        case GL_LIGHTING: return &c.lighting;
        case GL_TEXTURE_2D: return &c.texture2D;
        default: break;
    }
    // The light names are consecutive, so GL_LIGHT0 + 2 selects lights[2].
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + kLightCount)
        return &c.lights[cap - GL_LIGHT0].enabled;
    return nullptr;
}

void SetCapability(GLenum cap, bool on) {
    FixedContext* c = StateTarget();
    if (!c) return;
    if (bool* flag = Capability(*c, cap)) *flag = on;
}

// Until an image has made a page texture there is nothing to set, and the values wait in the
// record. The record also keeps a mipmap filter as given, because TextureInForce decides from it
// whether to draw untextured.
void PassFilters(const Texture& t) {
    if (!t.page) return;
    // WebGL is given no mipmap filter: a texture that needs mipmaps is drawn untextured.
    const bool mipmapped = t.minFilter != GL_NEAREST && t.minFilter != GL_LINEAR;
    web_gl_texture_filters(t.page, mipmapped ? GL_NEAREST : t.minFilter, t.magFilter,
                           t.wrapS == GL_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE,
                           t.wrapT == GL_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

}  // namespace

}  // namespace web_gl

using namespace web_gl;

extern "C" {

void glEnable(GLenum cap) { SetCapability(cap, true); }
void glDisable(GLenum cap) { SetCapability(cap, false); }

void glShadeModel(GLenum mode) {
    FixedContext* c = StateTarget();
    if (c && (mode == GL_SMOOTH || mode == GL_FLAT)) c->shadeModel = mode;
}

void glHint(GLenum, GLenum) {
    // WebGL interpolates perspective-correctly in any case: the nicest the hint asks for.
}

void glDepthFunc(GLenum func) {
    FixedContext* c = StateTarget();
    // The eight comparisons are consecutive values from GL_NEVER to GL_ALWAYS, so a range test
    // accepts exactly those.
    if (c && func >= GL_NEVER && func <= GL_ALWAYS) c->depthFunc = func;
}

void glClearDepth(GLclampd depth) {
    if (FixedContext* c = StateTarget())
        c->clearDepth = float(std::fmin(1.0, std::fmax(0.0, depth)));
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    FixedContext* c = StateTarget();
    if (!c) return;
    const float rgba[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) c->clearColour[i] = std::fmin(1.0f, std::fmax(0.0f, rgba[i]));
}

void glClear(GLbitfield mask) {
    FixedContext* c = StateTarget();
    if (!c) return;
    web_gl_clear((mask & GL_COLOR_BUFFER_BIT) != 0, (mask & GL_DEPTH_BUFFER_BIT) != 0,
                 c->clearColour, c->clearDepth);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (StateTarget() && width >= 0 && height >= 0) web_gl_viewport(x, y, width, height);
}

void glMatrixMode(GLenum mode) {
    FixedContext* c = StateTarget();
    // CurrentMatrix takes every mode but GL_PROJECTION for the modelview, so no other value may be
    // stored here.
    if (c && (mode == GL_MODELVIEW || mode == GL_PROJECTION)) c->matrixMode = mode;
}

void glLoadIdentity() {
    if (FixedContext* c = StateTarget()) CurrentMatrix(*c) = Identity();
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    FixedContext* c = StateTarget();
    if (!c) return;
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    // A zero axis has no direction, and dividing by its length would fill the matrix with NaNs.
    if (length == 0) return;
    const double radians = angle * M_PI / 180.0;
    const float s = float(std::sin(radians)), k = float(std::cos(radians)), t = 1 - k;
    const float ux = float(x / length), uy = float(y / length), uz = float(z / length);
    Matrix r = Identity();
    // Rotation about a unit axis, stored column by column as m[col * 4 + row]. For 90 degrees
    // about z, s is 1 and k is 0, so m[1] is 1 and m[4] is -1, and (1, 0, 0) turns to (0, 1, 0).
    r.m[0] = t * ux * ux + k;
    r.m[1] = t * ux * uy + s * uz;
    r.m[2] = t * ux * uz - s * uy;
    r.m[4] = t * ux * uy - s * uz;
    r.m[5] = t * uy * uy + k;
    r.m[6] = t * uy * uz + s * ux;
    r.m[8] = t * ux * uz + s * uy;
    r.m[9] = t * uy * uz - s * ux;
    r.m[10] = t * uz * uz + k;
    MultiplyCurrent(*c, r);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    FixedContext* c = StateTarget();
    if (!c) return;
    Matrix t = Identity();
    // Elements 12 to 14 are the fourth column, which is scaled by a vertex's w.
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    MultiplyCurrent(*c, t);
}

void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    FixedContext* c = StateTarget();
    if (!c || light < GL_LIGHT0 || light >= GL_LIGHT0 + kLightCount || !params) return;
    Light& l = c->lights[light - GL_LIGHT0];
    float* target = pname == GL_AMBIENT    ? l.ambient
                    : pname == GL_DIFFUSE  ? l.diffuse
                    : pname == GL_SPECULAR ? l.specular
                                           : nullptr;
    // Colours are stored unclamped; LightVertex clamps only the final sum.
    if (target) {
        for (int i = 0; i < 4; ++i) target[i] = params[i];
    } else if (pname == GL_POSITION) {
        // Kept in eye coordinates: the modelview matrix in force now places the light.
        const float* m = c->modelview.m;
        // Moving the modelview later does not move the light. With params[3] 0 the translation
        // column drops out, and under rotations and translations w stays 0, which LightVertex
        // reads as a direction instead of a point.
        for (int row = 0; row < 4; ++row)
            l.position[row] = m[row] * params[0] + m[4 + row] * params[1] + m[8 + row] * params[2] +
                              m[12 + row] * params[3];
    }
}

void glBegin(GLenum mode) {
    FixedContext* c = StateTarget();
    // A refused mode leaves inBegin false, so the glVertex3f and glEnd calls that follow do
    // nothing.
    if (!c || (mode != GL_QUADS && mode != GL_TRIANGLES)) return;
    c->inBegin = true;
    c->primitive = mode;
    c->batch.clear();
}

void glEnd() {
    // Current() and not StateTarget(), which is null inside a batch.
    FixedContext* c = Current();
    if (!c || !c->inBegin) return;
    c->inBegin = false;
    DrawBatch(*c);
}

// Accepted inside and outside a batch. The normal stays in object coordinates and holds for every
// later vertex until replaced.
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    FixedContext* c = Current();
    if (!c) return;
    c->normal[0] = x;
    c->normal[1] = y;
    c->normal[2] = z;
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    FixedContext* c = Current();
    if (!c) return;
    c->texCoord[0] = s;
    c->texCoord[1] = t;
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    FixedContext* c = Current();
    if (!c || !c->inBegin) return;
    Vertex v;
    const float* m = c->modelview.m;
    // The vertex's w is 1, so the fourth column is added whole: under a translation by (0, 0, -5),
    // (1, 2, 3) becomes (1, 2, -2, 1).
    for (int row = 0; row < 4; ++row)
        v.eye[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    for (int i = 0; i < 3; ++i) v.normal[i] = c->normal[i];
    v.texCoord[0] = c->texCoord[0];
    v.texCoord[1] = c->texCoord[1];
    c->batch.push_back(v);
}

// The one value the hallway asks for: the texture limit, WebGL's own.
void glGetIntegerv(GLenum pname, GLint* params) {
    FixedContext* c = StateTarget();
    if (c && params && pname == GL_MAX_TEXTURE_SIZE) *params = web_gl_max_texture_size(c->page);
}

void glGenTextures(GLsizei n, GLuint* names) {
    FixedContext* c = StateTarget();
    if (!c || n < 0 || !names) return;
    // glBindTexture may already have made records under names the program chose, so those are
    // skipped: with 5 taken and nextName at 5, the name given is 6.
    for (GLsizei i = 0; i < n; ++i) {
        while (c->textures.count(c->nextName)) ++c->nextName;
        names[i] = c->nextName++;
        c->textures[names[i]] = Texture{};
    }
}

void glDeleteTextures(GLsizei n, const GLuint* names) {
    FixedContext* c = StateTarget();
    if (!c || n < 0 || !names) return;
    for (GLsizei i = 0; i < n; ++i) {
        // Name 0 is never looked up, so the default texture's record survives.
        auto it = names[i] ? c->textures.find(names[i]) : c->textures.end();
        if (it == c->textures.end()) continue;  // unused names and 0 are ignored
        if (it->second.page) web_gl_texture_delete(it->second.page);
        c->textures.erase(it);
        // Without this, the next BoundTexture call would bring the deleted name back as an empty
        // record.
        if (c->boundTexture == names[i]) c->boundTexture = 0;
    }
}

void glBindTexture(GLenum target, GLuint name) {
    FixedContext* c = StateTarget();
    if (!c || target != GL_TEXTURE_2D) return;
    c->boundTexture = name;
    BoundTexture(*c);
}

void glPixelStorei(GLenum pname, GLint param) {
    FixedContext* c = StateTarget();
    // Rows start at multiples of this many bytes: three RGB pixels take 9 bytes, but 12 at an
    // alignment of 4.
    if (c && pname == GL_UNPACK_ALIGNMENT && (param == 1 || param == 2 || param == 4 || param == 8))
        c->unpackAlignment = param;
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    FixedContext* c = StateTarget();
    if (!c || target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || border != 0) return;
    const bool rgb = internalFormat == 3 || internalFormat == GL_RGB;
    const bool rgba = internalFormat == 4 || internalFormat == GL_RGBA;
    if (!(rgb || rgba) || (format != GL_RGB && format != GL_RGBA)) return;
    // Desktop OpenGL from 2.0 on takes images of any size, as WebGL 2 does; on WebGL 1,
    // which cannot repeat them, only OpenGL 1.1's powers of two are taken.
    if (!c->anySize && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) return;
    if (level != 0) return;  // only level 0 is drawn: no filter of ours uses mipmaps
    Texture& t = BoundTexture(*c);
    // The page texture is made once, at the first accepted image, and reused by later ones.
    // Filters set before that reached only the record, so they are passed on now.
    if (!t.page) {
        t.page = web_gl_texture_create();
        PassFilters(t);
    }
    web_gl_texture_image(t.page, width, height, int(format), pixels, c->unpackAlignment);
    t.width = width;
    t.height = height;
    t.hasImage = true;
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
    FixedContext* c = StateTarget();
    if (!c || target != GL_TEXTURE_2D) return;
    Texture& t = BoundTexture(*c);
    const GLenum value = GLenum(param);
    switch (pname) {
        case GL_TEXTURE_MIN_FILTER:
            // The four mipmap filters are consecutive values. Magnification below has no such
            // forms.
            if (value == GL_NEAREST || value == GL_LINEAR ||
                (value >= GL_NEAREST_MIPMAP_NEAREST && value <= GL_LINEAR_MIPMAP_LINEAR))
                t.minFilter = value;
            break;
        case GL_TEXTURE_MAG_FILTER:
            if (value == GL_NEAREST || value == GL_LINEAR) t.magFilter = value;
            break;
        case GL_TEXTURE_WRAP_S:
        case GL_TEXTURE_WRAP_T:
            if (value == GL_REPEAT || value == GL_CLAMP)
                (pname == GL_TEXTURE_WRAP_S ? t.wrapS : t.wrapT) = value;
            break;
        default: return;
    }
    PassFilters(t);
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    FixedContext* c = StateTarget();
    if (!c) return;
    const double radians = fovy / 2 * M_PI / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // GLU leaves the matrix alone where the projection is undefined (a zero aspect
    // ratio from a minimised window among them).
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    // With fovy 90 and aspect 2 the cotangent is 1, so m[0] is 0.5 and m[5] is 1.
    const double cotangent = std::cos(radians) / sine;
    Matrix p = Identity();
    p.m[0] = float(cotangent / aspect);
    p.m[5] = float(cotangent);
    // Maps the near plane to -1 and the far plane to 1 after division by w. With zNear 1 and zFar
    // 3, m[10] is -2 and m[14] is -3: eye z -1 gives -1 over 1, and -3 gives 3 over 3.
    p.m[10] = float(-(zFar + zNear) / deltaZ);
    // Makes clip w the distance in front of the eye, -z; m[15] must then be 0.
    p.m[11] = -1;
    p.m[14] = float(-2 * zNear * zFar / deltaZ);
    p.m[15] = 0;
    // Multiplies the selected matrix instead of replacing it, so the caller picks GL_PROJECTION
    // and loads the identity first.
    MultiplyCurrent(*c, p);
}

}  // extern "C"

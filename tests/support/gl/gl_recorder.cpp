/*
 * Defines the OpenGL and GLU functions themselves, so code linked with it draws nothing and
 * instead appends a name and its arguments to one shared list. Entry points go through Record.
 * Besides the list, only the next texture name, the unpack alignment and the texture size limit
 * are kept, because later calls answer from them or hash with them. Call Reset before a run and
 * read the list through Calls or Only after it; without Reset, calls and texture names carry on
 * from the previous run.
 */
#include "support/gl/gl_recorder.h"

#include <algorithm>
#include <cstdint>

#include "render/gl.h"

namespace {

std::vector<GlCall> calls;
GLuint nextTextureName = 1;
// OpenGL itself starts with an unpack alignment of 4, so an upload made before any glPixelStorei
// is hashed with the matching stride.
GLint unpackAlignment = 4;
GLint maxTextureSize = gl_recorder::kMaxTextureSize;

// Floats widen to double unaided, but callers must cast integer variables: a braced list rejects
// that conversion as narrowing.
void Record(const char* name, std::vector<double> args) {
    calls.push_back(GlCall{name, std::move(args)});
}

}  // namespace

void PrintTo(const GlCall& call, std::ostream* os) {
    // The stream belongs to the caller, so its precision is saved here and put back at the end.
    const auto precision = os->precision(9);
    *os << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i) *os << (i ? ", " : "") << call.args[i];
    *os << ")";
    os->precision(precision);
}

namespace gl_recorder {

std::vector<GlCall>& Calls() { return calls; }

void Reset() {
    calls.clear();
    nextTextureName = 1;
    unpackAlignment = 4;
    maxTextureSize = kMaxTextureSize;
}

void SetMaxTextureSize(int size) { maxTextureSize = size; }

std::vector<GlCall> Only(const std::vector<std::string>& names) {
    std::vector<GlCall> out;
    for (const GlCall& c : calls)
        if (std::find(names.begin(), names.end(), c.name) != names.end()) out.push_back(c);
    return out;
}

// Mixes in the colour bytes of each row and skips the padding after them, so equal pictures match
// whatever their padding holds. Three bytes per pixel are assumed. With width 3 and alignment 4, a
// row has 9 colour bytes and a stride of 12, so 3 bytes are skipped.
double PixelHash(const unsigned char* pixels, int width, int height, int alignment) {
    uint64_t h = 1469598103934665603ull;
    const int rowBytes = width * 3;
    const int stride = (rowBytes + alignment - 1) / alignment * alignment;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < rowBytes; ++i) {
            h ^= pixels[y * stride + i];
            h *= 1099511628211ull;
        }
    return static_cast<double>(h >> 12);  // fits a double exactly
}

}  // namespace gl_recorder

extern "C" {

void glBegin(GLenum mode) { Record("glBegin", {double(mode)}); }
void glEnd() { Record("glEnd", {}); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { Record("glNormal3f", {x, y, z}); }
void glTexCoord2f(GLfloat s, GLfloat t) { Record("glTexCoord2f", {s, t}); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Record("glVertex3f", {x, y, z}); }
void glEnable(GLenum cap) { Record("glEnable", {double(cap)}); }
void glDisable(GLenum cap) { Record("glDisable", {double(cap)}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    Record("glViewport", {double(x), double(y), double(w), double(h)});
}
void glMatrixMode(GLenum mode) { Record("glMatrixMode", {double(mode)}); }
void glLoadIdentity() { Record("glLoadIdentity", {}); }
void glShadeModel(GLenum mode) { Record("glShadeModel", {double(mode)}); }
void glClearDepth(GLclampd depth) { Record("glClearDepth", {depth}); }
void glDepthFunc(GLenum func) { Record("glDepthFunc", {double(func)}); }
void glHint(GLenum target, GLenum mode) { Record("glHint", {double(target), double(mode)}); }
void glLightfv(GLenum light, GLenum pname, const GLfloat* v) {
    // Position and the three colours are arrays of four floats; other parameters are read as a
    // single value, so a one-float argument is not overrun.
    const int n =
        pname == GL_POSITION || pname == GL_SPECULAR || pname == GL_AMBIENT || pname == GL_DIFFUSE
            ? 4
            : 1;
    std::vector<double> args{double(light), double(pname)};
    for (int i = 0; i < n; ++i) args.push_back(v[i]);
    Record("glLightfv", args);
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    Record("glRotatef", {angle, x, y, z});
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { Record("glTranslatef", {x, y, z}); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    Record("glClearColor", {r, g, b, a});
}
void glClear(GLbitfield mask) { Record("glClear", {double(mask)}); }
void glGenTextures(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) names[i] = nextTextureName++;
    // Only the first name is recorded, as the rest follow it consecutively; n must be at least 1.
    Record("glGenTextures", {double(n), double(names[0])});
}
void glDeleteTextures(GLsizei n, const GLuint* names) {
    std::vector<double> args{double(n)};
    for (GLsizei i = 0; i < n; ++i) args.push_back(names[i]);
    Record("glDeleteTextures", args);
}
void glBindTexture(GLenum target, GLuint name) {
    Record("glBindTexture", {double(target), double(name)});
}
void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels) {
    // A null pointer reserves storage without data and is recorded as hash 0.
    const double hash = pixels ? gl_recorder::PixelHash(static_cast<const unsigned char*>(pixels),
                                                        w, h, unpackAlignment)
                               : 0.0;
    Record("glTexImage2D", {double(target), double(level), double(internal), double(w), double(h),
                            double(border), double(format), double(type), hash});
}
void glTexParameteri(GLenum target, GLenum pname, GLint param) {
    Record("glTexParameteri", {double(target), double(pname), double(param)});
}
void glPixelStorei(GLenum pname, GLint param) {
    if (pname == GL_UNPACK_ALIGNMENT) unpackAlignment = param;
    Record("glPixelStorei", {double(pname), double(param)});
}
void glGetIntegerv(GLenum pname, GLint* params) {
    Record("glGetIntegerv", {double(pname)});
    // Other queries are recorded but leave the caller's variable untouched.
    if (pname == GL_MAX_TEXTURE_SIZE) *params = maxTextureSize;
}
void glFinish() { Record("glFinish", {}); }
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    Record("gluPerspective", {fovy, aspect, zNear, zFar});
}

}  // extern "C"

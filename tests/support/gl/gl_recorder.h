// A stand-in for the OpenGL and GLU entry points the viewer calls: each call is
// recorded with its arguments (floats widened exactly), so tests can compare the
// exact call stream of a frame.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct GlCall {
    std::string name;
    std::vector<double> args;
};

inline bool operator==(const GlCall& a, const GlCall& b) {
    return a.name == b.name && a.args == b.args;
}

// Prints as name(arg, ...) with enough digits to tell floats apart.
void PrintTo(const GlCall& call, std::ostream* os);

namespace gl_recorder {

std::vector<GlCall>& Calls();
// Clears the calls, restarts texture names at 1 and puts GL_MAX_TEXTURE_SIZE back to
// kMaxTextureSize.
void Reset();

// What glGetIntegerv gives for GL_MAX_TEXTURE_SIZE until the next Reset.
constexpr int kMaxTextureSize = 1024;
void SetMaxTextureSize(int size);

// Names and arguments of the calls whose name is one of `names`.
std::vector<GlCall> Only(const std::vector<std::string>& names);

// Hash of the pixel rows handed to glTexImage2D, as recorded in its last argument.
double PixelHash(const unsigned char* pixels, int width, int height, int alignment);

}  // namespace gl_recorder

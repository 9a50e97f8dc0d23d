// A real Mesa context drawing into memory: for the tests that look at pixels, the
// valgrind soak and the benchmarks. Constructing one makes it current.
#pragma once

#include <GL/osmesa.h>

#include <cstdint>
#include <vector>

struct Rgb {
    int r, g, b;
};

class OffscreenContext {
public:
    // RGBA colour with a 16-bit depth buffer, as the viewer's windows ask.
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool ok() const { return ok_; }
    // The colour at (x, y) counted from the top-left corner, after glFinish.
    Rgb At(int x, int y) const;

private:
    OSMesaContext context_ = nullptr;
    std::vector<uint8_t> buffer_;
    int width_, height_;
    bool ok_ = false;
};

/*
 * Sets up software rendering into memory for benchmarks without a window, and reduces timing
 * samples to two figures.
 */
#include "bench/bench_context.h"

#include <GL/osmesa.h>

#include <algorithm>
#include <cstdint>

bool MakeOffscreenContext(int width, int height) {
    // Static because OSMesa goes on drawing into this memory after the return.
    static std::vector<uint8_t> buffer;
    buffer.assign(size_t(width) * height * 4, 0);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    return context && OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, width, height);
}

Stats Summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2]};
}

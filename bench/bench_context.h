// Shared pieces of the benchmarks: an offscreen Mesa context and timing statistics.
#pragma once

#include <chrono>
#include <vector>

// Makes a 640x480-style RGBA context with a 16-bit depth buffer current; false on failure.
bool MakeOffscreenContext(int width, int height);

struct Stats {
    double min, median;
};
Stats Summarise(std::vector<double> samples);

inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

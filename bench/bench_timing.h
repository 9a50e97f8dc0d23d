// The benchmarks' timing: a clock in milliseconds and the statistics of samples.
#pragma once

#include <chrono>
#include <vector>

struct Stats {
    double min, median;
};
Stats Summarise(std::vector<double> samples);

inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

/*
 * Sorts its own copy; of four samples the third is the median.
 */
#include "bench/bench_timing.h"

#include <algorithm>

Stats Summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2]};
}

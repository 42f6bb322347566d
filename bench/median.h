// The middle of a set of timings (the upper one of the two middles of an
// even count): what the side-by-side timing programs report.
#pragma once

#include <algorithm>
#include <vector>

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

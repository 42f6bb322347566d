// Round tick values for the price axis.
#pragma once

#include <string>
#include <vector>

namespace strokeseg::chart {

struct PriceTicks {
    double step = 0.0;           // 1, 2 or 5 times a power of ten; 0 when there are no ticks
    std::vector<double> values;  // multiples of step inside the range, ascending
    std::vector<std::string> labels;
};

// About `wanted` ticks (at least 2) between low and high; none unless
// low < high and both are finite.
PriceTicks ChooseRoundTicks(double low, double high, int wanted);

}  // namespace strokeseg::chart

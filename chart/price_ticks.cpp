#include "price_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "chart_number.h"

namespace strokeseg::chart {

namespace {

// The round step (1, 2 or 5 times a power of ten) that gives the tick count
// nearest to the wanted one; on a tie the wider step.
double RoundStep(double low, double high, int wanted) {
    const double rawStep = (high - low) / static_cast<double>(wanted);
    const double magnitude = std::pow(10.0, std::floor(std::log10(rawStep)));
    const double multiples[] = {10.0, 5.0, 2.0, 1.0, 0.5};
    double best = 0.0, bestMiss = 0.0;
    for (const double multiple : multiples) {
        const double step = multiple * magnitude;
        const double count = std::floor(high / step) - std::ceil(low / step) + 1.0;
        const double miss = std::fabs(count - wanted);
        if (best == 0.0 || miss < bestMiss) best = step, bestMiss = miss;
    }
    return best;
}

std::string TickLabel(double value, double step) {
    const double digits = -std::floor(std::log10(step));
    // Very small or very large steps would need unreadable fixed numbers.
    if (digits > 8.0 || step >= 1e9) {
        char text[64];
        const auto result =
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, 4);
        return std::string(text, result.ptr);
    }
    return FormatFixed(value, digits > 0.0 ? static_cast<int>(digits) : 0);
}

}  // namespace

PriceTicks ChooseRoundTicks(double low, double high, int wanted) {
    PriceTicks ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) return ticks;
    const double step = RoundStep(low, high, std::max(wanted, 2));
    if (!std::isfinite(step) || step <= 0.0) return ticks;
    const double first = std::ceil(low / step);
    const double last = std::floor(high / step);
    if (!(last - first < 100.0)) return ticks;  // only reachable through rounding trouble
    ticks.step = step;
    for (double k = first; k <= last; k += 1.0) {
        const double value = k * step;
        ticks.values.push_back(value);
        ticks.labels.push_back(TickLabel(value, step));
    }
    return ticks;
}

}  // namespace strokeseg::chart

#include "bench_series.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include "support/price_file.h"

namespace {

// A uniform draw in [0, 1) from the generator's raw output, which the
// standard fixes bit for bit (the distributions it leaves to the library).
double Uniform(std::mt19937_64& random) {
    // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2^53, so the
    // largest result is just below 1.
    return static_cast<double>(random() >> 11) * (1.0 / 9007199254740992.0);
}

// Roughly normal: the sum of four uniforms, scaled to unit variance.
double Normalish(std::mt19937_64& random) {
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += Uniform(random);
    // Four uniforms have mean 2 and variance 4/12 = 1/3, hence the shift and the factor. Results
    // stay within about 3.46 either side of zero.
    return (sum - 2.0) * std::sqrt(3.0);
}

double ToTicks(double price) { return std::round(price * 100.0) / 100.0; }

}  // namespace

namespace {

// The walk of RandomWalkBars with drift added to the log close at bar i.
template <typename Drift>
BarSeries WalkBars(int32_t count, uint64_t seed, Drift drift) {
    std::mt19937_64 random(seed);
    BarSeries bars;
    bars.high.reserve(static_cast<size_t>(count));
    bars.low.reserve(static_cast<size_t>(count));
    bars.close.reserve(static_cast<size_t>(count));

    const double home = std::log(40.0);
    double logClose = home;
    for (int32_t i = 0; i < count; ++i) {
        // The open gaps away from the previous close, the day moves on from
        // it; a slow pull towards the home level keeps the walk within sane
        // prices over ten million bars.
        logClose += 0.012 * Normalish(random) - 0.002 * (logClose - home) + drift(i);
        const double open = ToTicks(std::exp(logClose));
        logClose += 0.016 * Normalish(random);
        const double close = ToTicks(std::exp(logClose));
        const double top = open > close ? open : close;
        const double bottom = open > close ? close : open;
        const double reach = 0.006 * open;
        const double high = ToTicks(top + reach * std::fabs(Normalish(random)));
        const double low = ToTicks(bottom - reach * std::fabs(Normalish(random)));
        bars.high.push_back(static_cast<float>(high));
        bars.low.push_back(static_cast<float>(low));
        bars.close.push_back(static_cast<float>(close));
    }
    return bars;
}

}  // namespace

BarSeries RandomWalkBars(int32_t count, uint64_t seed) {
    return WalkBars(count, seed, [](int32_t) { return 0.0; });
}

BarSeries TrendBars(int32_t count, uint64_t seed) {
    // Up 500 bars, down 500: about 1.5 in log price each way, well beyond
    // the noise of a day.
    return WalkBars(count, seed, [](int32_t i) { return (i / 500) % 2 == 0 ? 0.003 : -0.003; });
}

BarSeries FlatBars(int32_t count) {
    BarSeries bars;
    bars.high.assign(static_cast<size_t>(count), 40.01f);
    bars.low.assign(static_cast<size_t>(count), 40.00f);
    bars.close.assign(static_cast<size_t>(count), 40.00f);
    return bars;
}

BarSeries TiledSampleBars(int32_t count) {
    BarSeries tile;
    for (const std::string& path : SamplePriceFiles()) {
        const PriceSeries prices = ReadSamplePrices(path);
        tile.high.insert(tile.high.end(), prices.high.begin(), prices.high.end());
        tile.low.insert(tile.low.end(), prices.low.begin(), prices.low.end());
        tile.close.insert(tile.close.end(), prices.close.begin(), prices.close.end());
    }
    // Also guards the remainder below, which would otherwise divide by zero.
    if (tile.high.empty()) throw std::runtime_error("no sample price files found");

    BarSeries bars;
    bars.high.reserve(static_cast<size_t>(count));
    bars.low.reserve(static_cast<size_t>(count));
    bars.close.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i) % tile.high.size();
        bars.high.push_back(tile.high[k]);
        bars.low.push_back(tile.low[k]);
        bars.close.push_back(tile.close[k]);
    }
    return bars;
}

BarSeries EqualRunBars(int32_t count, uint64_t seed) {
    // Runs last at least 60 bars, so the walk never has to repeat: 1000 bars need at most 17 runs,
    // and 1000 / 60 + 1 = 17.
    const BarSeries walk = RandomWalkBars(count / 60 + 1, seed);
    // Another seed, so that the run lengths do not repeat the draws behind the walk.
    std::mt19937_64 random(seed + 1);
    BarSeries bars;
    for (size_t k = 0; bars.high.size() < static_cast<size_t>(count); ++k) {
        // The product lies below 341 and is truncated to 0 to 340, giving runs of 60 to 400; the
        // last run is cut off at count.
        const int32_t run = 60 + static_cast<int32_t>(Uniform(random) * 341.0);
        for (int32_t i = 0; i < run && bars.high.size() < static_cast<size_t>(count); ++i) {
            bars.high.push_back(walk.high[k % walk.high.size()]);
            bars.low.push_back(walk.low[k % walk.low.size()]);
            bars.close.push_back(walk.close[k % walk.close.size()]);
        }
    }
    return bars;
}

BarSeries ZigzagBars(int32_t count, uint64_t seed) {
    // The seed picks the level and whether the first bar is a low or a high
    // one, so that fresh series differ.
    const float base = 40.00f + 0.01f * static_cast<float>(seed % 50);
    const int32_t phase = static_cast<int32_t>(seed / 50 % 2);
    BarSeries bars;
    for (int32_t i = 0; i < count; ++i) {
        const float up = (i + phase) % 2 == 0 ? 0.0f : 0.01f;
        bars.high.push_back(base + 0.01f + up);
        bars.low.push_back(base + up);
        bars.close.push_back(base + up);
    }
    return bars;
}

BarSeries NoisyZigzagBars(int32_t count, uint64_t seed) {
    // A level that drifts by up to two ticks a bar, each bar three to six
    // ticks above it and below it in turn, one to three ticks wide: every
    // bar lies strictly above or strictly below the bar before it.
    std::mt19937_64 random(seed);
    auto ticks = [&random](int32_t from, int32_t to) {
        return from + static_cast<int32_t>(Uniform(random) * (to - from + 1));
    };
    BarSeries bars;
    int64_t level = 4000;
    for (int32_t i = 0; i < count; ++i) {
        level += ticks(-2, 2);
        if (level < 1000) level = 1000;
        const int64_t offset = (i % 2 == 0 ? 1 : -1) * ticks(3, 6);
        const int64_t low = level + offset;
        const int64_t high = low + ticks(1, 3);
        bars.high.push_back(static_cast<float>(static_cast<double>(high) / 100.0));
        bars.low.push_back(static_cast<float>(static_cast<double>(low) / 100.0));
        bars.close.push_back(static_cast<float>(static_cast<double>(high + low) / 200.0));
    }
    return bars;
}

BarSeries NamedBars(const std::string& series, int32_t count, uint64_t seed) {
    if (series == "walk") return RandomWalkBars(count, seed);
    if (series == "sample") return TiledSampleBars(count);
    if (series == "equal") return EqualRunBars(count, seed);
    if (series == "zigzag") return ZigzagBars(count, seed);
    if (series == "noisy") return NoisyZigzagBars(count, seed);
    if (series == "trend") return TrendBars(count, seed);
    if (series == "flat") return FlatBars(count);
    throw std::invalid_argument("no series named " + series);
}

bool SeriesTakesSeed(const std::string& series) {
    return series == "walk" || series == "equal" || series == "trend" || series == "zigzag" ||
           series == "noisy";
}

BarShape ShapeOf(const BarSeries& bars) {
    size_t included = 0;
    size_t equal = 0;
    for (size_t i = 1; i < bars.high.size(); ++i) {
        const float h = bars.high[i], l = bars.low[i];
        const float ph = bars.high[i - 1], pl = bars.low[i - 1];
        // Tests both directions, this bar around the previous one or inside it. It compares the
        // raw neighbours, without merging any bars first.
        if ((h >= ph && pl >= l) || (ph >= h && l >= pl)) ++included;
        if (h == ph || l == pl) ++equal;
    }
    // The first bar has no predecessor, so n bars make n - 1 pairs. With fewer than two bars the
    // divisor 1 yields shares of 0.
    const double pairs = bars.high.size() > 1 ? static_cast<double>(bars.high.size() - 1) : 1.0;
    return {static_cast<double>(included) / pairs, static_cast<double>(equal) / pairs};
}

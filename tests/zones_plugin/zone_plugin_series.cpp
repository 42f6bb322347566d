#include "zone_plugin_series.h"

#include <limits>
#include <random>

#include "support/price_file.h"
#include "support/random_series.h"

namespace {

// A wave of period 10 from `from` on: the highs rise to a top every tenth
// bar and fall to a bottom between, one apart from the lows, so that every
// stroke spans the same band and one zone holds from the first three strokes
// to the last bar (an open zone). The third series is the high.
void AddWave(ZoneSeries* s, size_t bars, float base) {
    for (size_t i = 0; i < bars; ++i) {
        const auto phase = static_cast<int>(i % 10);
        const float high = base + static_cast<float>(phase < 5 ? 5 - phase : phase - 5);
        s->high.push_back(high);
        s->low.push_back(high - 1.0f);
        s->third.push_back(high);
    }
}

ZoneSeries Wave(const std::string& name, size_t bars, float base) {
    ZoneSeries s{name, {}, {}, {}};
    AddWave(&s, bars, base);
    return s;
}

// Series at the edges: too few bars for an endpoint, a few endpoints and no
// zone, an open zone, bottoms of +0 (an endpoint that function 1's output
// cannot show) and of negative prices, a NaN top inside a zone, and a zone
// left upward for another one that begins on the point where it ended.
std::vector<ZoneSeries> EdgeSeries() {
    std::vector<ZoneSeries> series;
    series.push_back({"one bar", {5.0f}, {4.0f}, {3.0f}});
    series.push_back({"two bars", {5.0f, 6.0f}, {4.0f, 5.0f}, {3.0f, 2.0f}});
    series.push_back({"flat", std::vector<float>(12, 5.0f), std::vector<float>(12, 4.0f),
                      std::vector<float>(12, 4.5f)});
    series.push_back({"one endpoint",
                      {1.0f, 2.0f, 3.0f, 4.0f, 3.0f, 2.0f, 1.0f},
                      {0.5f, 1.5f, 2.5f, 3.5f, 2.5f, 1.5f, 0.5f},
                      {1.0f, 2.0f, 3.0f, 4.0f, 3.0f, 2.0f, 1.0f}});
    series.push_back(Wave("two endpoints", 12, 10.0f));
    series.push_back(Wave("open zone", 61, 10.0f));
    series.push_back(Wave("bottoms at +0", 61, 1.0f));
    series.push_back(Wave("negative prices", 61, -20.0f));
    ZoneSeries nan = Wave("NaN top", 61, 10.0f);
    nan.high[30] = std::numeric_limits<float>::quiet_NaN();
    series.push_back(nan);
    ZoneSeries twoZones = Wave("two zones sharing a point", 41, 10.0f);
    AddWave(&twoZones, 40, 30.0f);
    series.push_back(twoZones);
    return series;
}

}  // namespace

std::vector<ZoneSeries> ZonePluginSeries() {
    std::vector<ZoneSeries> series = EdgeSeries();
    for (const std::string& file : SamplePriceFiles()) {
        const PriceSeries prices = ReadSamplePrices(file);
        series.push_back({file, prices.high, prices.low, prices.close});
    }
    std::mt19937 rng(kRandomSeriesSeed + 23);
    for (int round = 0; round < 40; ++round) {
        const RandomPriceBars bars =
            MakeRandomBars(rng, 50 + 60 * static_cast<size_t>(round), round % 2 == 1);
        series.push_back({"grid " + std::to_string(round), bars.high, bars.low, bars.third});
    }
    return series;
}

#include "zone_plugin_series.h"

#include <random>

#include "support/price_file.h"
#include "support/random_series.h"

std::vector<ZoneSeries> ZonePluginSeries() {
    std::vector<ZoneSeries> series;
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

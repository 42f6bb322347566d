#include "sample_charts.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "calendar.h"
#include "csv_prices.h"
#include "file_bytes.h"
#include "plugin/plugin.h"

#ifndef STROKESEG_DATA_DIR
#error "STROKESEG_DATA_DIR must name the sample data folder"
#endif

std::string DataFile(const std::string& name) {
    return std::string(STROKESEG_DATA_DIR) + "/" + name;
}

void Analyse(ChartInput& input) {
    const size_t n = input.bars.size();
    std::vector<float> high(n), low(n), close(n);
    for (size_t i = 0; i < n; ++i) {
        high[i] = input.bars[i].high;
        low[i] = input.bars[i].low;
        close[i] = input.bars[i].close;
    }
    const FuncTableEntry* table = nullptr;
    RegisterTdxFunc(&table);
    input.strokes.assign(n, 0.0f);
    input.segments.assign(n, 0.0f);
    const auto count = static_cast<int32_t>(n);
    table[0].funcAddress(count, input.strokes.data(), high.data(), low.data(), close.data());
    table[1].funcAddress(count, input.segments.data(), input.strokes.data(), high.data(),
                         low.data());
}

ChartInput SampleFileChart(const std::string& path, size_t maxBars) {
    namespace readers = strokeseg::readers;
    readers::FileBytes bytes;
    std::string error;
    if (!readers::ReadFileBytes(path, &bytes, &error)) throw std::runtime_error(error);
    const readers::PriceRead read = readers::ReadCsvPrices(bytes.View(), path);
    if (!readers::ReadOk(read)) throw std::runtime_error(read.error);
    if (!readers::HasClose(read.history)) throw std::runtime_error(path + ": no close column");
    const readers::PriceHistory& h = read.history;
    ChartInput input;
    input.title = path.substr(path.find_last_of('/') + 1);
    const size_t count = std::min(maxBars, readers::BarCount(h));
    for (size_t b = 0; b < count; ++b) {
        input.bars.push_back(
            {readers::FormatDate(h.date[b]), h.open[b], h.high[b], h.low[b], h.close[b]});
    }
    Analyse(input);
    return input;
}

ChartInput RandomWalkChart(size_t count) {
    ChartInput input;
    input.title = "Random walk, " + std::to_string(count) + " bars";
    uint32_t state = 12345u;
    const auto next = [&state] {  // uniform in [-1, 1), the same on every platform
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    };
    float close = 50.0f;
    int64_t day = 10959;  // 2000-01-03, a Monday
    for (size_t i = 0; i < count; ++i, ++day) {
        if ((day + 4) % 7 == 6) day += 2;  // Saturday: on to Monday
        const float open = close;
        close = open * (1.0f + 0.02f * next());
        const float spread = open * 0.01f * (1.0f + next());
        const float high = (open > close ? open : close) + spread;
        const float low = (open < close ? open : close) - spread * 0.8f;
        input.bars.push_back(
            {strokeseg::readers::FormatDate(strokeseg::readers::DateOfDayNumber(day)), open, high,
             low, close});
    }
    Analyse(input);
    return input;
}

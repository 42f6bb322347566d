/*
 * Builds the inputs the chart tests draw. A history, read from a price file or generated, goes
 * through the calculation core first for strokes and then for segments, which are computed from
 * the strokes; the result is then listed and laid out by the tool's own code. The ten-bar fixture
 * skips all this and holds its values written out. A file that cannot be read or an analysis that
 * fails throws.
 */
#include "sample_charts.h"

#include <strokeseg/strokeseg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "calendar.h"
#include "chart_file.h"
#include "extremes.h"
#include "price_analysis.h"
#include "price_file.h"

#ifndef STROKESEG_DATA_DIR
#error "STROKESEG_DATA_DIR must name the sample data folder"
#endif

namespace strokeseg::chart {

namespace {

CalcFunc Function(uint16_t number) {
    const FuncTableEntry* table = nullptr;
    RegisterTdxFunc(&table);
    const CalcFunc function = StrokesegFindFunc(table, number);
    if (function == nullptr)
        throw std::runtime_error("the core has no function " + std::to_string(number));
    return function;
}

cli::Analysis Analyse(const readers::PriceHistory& history) {
    const size_t n = readers::BarCount(history);
    cli::Analysis analysis;
    analysis.strokes.assign(n, 0.0f);
    analysis.segments.assign(n, 0.0f);
    const auto count = static_cast<int32_t>(n);
    Function(STROKESEG_CALC_STROKES)(count, analysis.strokes.data(), history.high.data(),
                                     history.low.data(), history.close.data());
    Function(STROKESEG_CALC_SEGMENTS)(count, analysis.segments.data(), analysis.strokes.data(),
                                      history.high.data(), history.low.data());
    std::string error;
    if (!cli::ListResult(history, history.close.data(), &analysis, &error)) {
        throw std::runtime_error(error);
    }
    return analysis;
}

// A fixed pseudo-random walk in cents, the same on every platform: one bar on
// each weekday from 2000-01-03.
readers::PriceHistory RandomWalk(size_t count) {
    readers::PriceHistory history;
    uint32_t state = 12345u;
    // state wraps modulo 2^32. Its upper 24 bits fit a float exactly; divided by 2^23 they lie in
    // [0, 2), less 1 in [-1, 1).
    const auto next = [&state] {  // uniform in [-1, 1)
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    };
    float close = 50.0f;
    int64_t day = 10959;  // 2000-01-03, a Monday
    for (size_t i = 0; i < count; ++i, ++day) {
        // Day 0, 1970-01-01, was a Thursday, so (day + 4) % 7 counts from Sunday as 0: 10959 gives
        // 1, a Monday. Sunday never comes up, since the step from Friday lands on Saturday.
        if ((day + 4) % 7 == 6) day += 2;  // Saturday: on to Monday
        const float open = close;
        close = std::round(open * (1.0f + 0.1f * next()) * 100.0f) / 100.0f;
        // Between 0 and 2% of the open, in whole cents: an open of 50 gives 0 to 1.00. It is never
        // negative, so high and low enclose open and close. The order of the next() calls fixes
        // the walk; another call in between changes the bars after it.
        const float spread = std::round(open * (1.0f + next())) / 100.0f;
        history.date.push_back(readers::DateOfDayNumber(day));
        history.open.push_back(open);
        history.high.push_back(std::max(open, close) + spread);
        history.low.push_back(std::min(open, close) - spread);
        history.close.push_back(close);
        history.volume.push_back(std::round(100000.0f * (1.5f + next())));
    }
    return history;
}

}  // namespace

std::string DataFile(const std::string& name) {
    return std::string(STROKESEG_DATA_DIR) + "/" + name;
}

ChartInput AnalysedChart(const std::string& title, const readers::PriceHistory& history) {
    std::string warning;
    return cli::ChartInputFor(cli::ChartRequest{"chart.html", false, 0}, title, history,
                              Analyse(history), &warning);
}

ChartInput TenBarFixture() {
    ChartInput input;
    input.title = "Fixture";
    input.bars = {{"2024-01-02", 10, 11, 9, 10.5f},     {"2024-01-03", 10.5f, 12, 10, 11.5f},
                  {"2024-01-04", 11.5f, 14, 11, 13},    {"2024-01-05", 13, 13.5f, 11.5f, 12},
                  {"2024-01-08", 12, 12.5f, 10, 10.5f}, {"2024-01-09", 10.5f, 11, 9, 9.5f},
                  {"2024-01-10", 9.5f, 10, 8, 8.5f},    {"2024-01-11", 8.5f, 10.5f, 8.5f, 10},
                  {"2024-01-12", 10, 12, 9.5f, 11.5f},  {"2024-01-15", 11.5f, 13, 11, 12.5f}};
    input.strokes = {100, 0, 14, 0, 0, 0, 8, 0, 0, 111};
    input.segments = {0, 0, 14, 12.5f, 11, 9.5f, 8, 0, 0, 0};
    return input;
}

ChartInput SampleFileChart(const std::string& path, size_t maxBars) {
    readers::PriceRead read = cli::LoadPriceFile(path, "", 100);
    if (!readers::ReadOk(read)) throw std::runtime_error(read.error);
    readers::PriceHistory& history = read.history;
    // Cut before the analysis, so strokes and segments depend on the kept bars only.
    if (readers::BarCount(history) > maxBars) {
        for (auto* column :
             {&history.open, &history.high, &history.low, &history.close, &history.volume}) {
            // An absent column stays empty; resize would fill it with zeros that pass for prices.
            if (!column->empty()) column->resize(maxBars);
        }
        history.date.resize(maxBars);
        if (!history.minute.empty()) history.minute.resize(maxBars);
    }
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // title.
    return AnalysedChart(path.substr(path.find_last_of('/') + 1), history);
}

ChartInput RandomWalkChart(size_t count) {
    return AnalysedChart("Random walk, " + std::to_string(count) + " bars", RandomWalk(count));
}

}  // namespace strokeseg::chart

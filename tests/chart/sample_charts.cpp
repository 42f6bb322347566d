#include "sample_charts.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "plugin/plugin.h"

#ifndef STROKESEG_DATA_DIR
#error "STROKESEG_DATA_DIR must name the sample data folder"
#endif

namespace {

std::vector<std::string> SplitCommas(const std::string& line) {
    std::vector<std::string> cells(1);
    for (const char c : line) {
        if (c == ',') {
            cells.emplace_back();
        } else if (c != '\r') {
            cells.back() += c;
        }
    }
    return cells;
}

float ReadFloat(const std::string& cell, const std::string& where) {
    float value = 0.0f;
    const auto result = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (result.ec != std::errc() || result.ptr != cell.data() + cell.size()) {
        throw std::runtime_error(where + ": not a number: " + cell);
    }
    return value;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
std::string DateOfDay(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day));
    return text;
}

}  // namespace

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
    std::ifstream file(path);
    if (!file) throw std::runtime_error(path + ": cannot open");
    ChartInput input;
    input.title = path.substr(path.find_last_of('/') + 1);
    std::string line;
    std::getline(file, line);  // header
    for (int number = 2; input.bars.size() < maxBars && std::getline(file, line); ++number) {
        const std::vector<std::string> cells = SplitCommas(line);
        if (cells.size() < 5) continue;
        const std::string where = path + ":" + std::to_string(number);
        input.bars.push_back({cells[0], ReadFloat(cells[1], where), ReadFloat(cells[2], where),
                              ReadFloat(cells[3], where), ReadFloat(cells[4], where)});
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
        input.bars.push_back({DateOfDay(day), open, high, low, close});
    }
    Analyse(input);
    return input;
}

// tdxhost: loads a plug-in library the way the terminal does and runs both
// functions on a price history, printing a short summary.
//
//   tdxhost LIBRARY PRICES.csv
//
// The CSV needs a header row naming high, low and close columns.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "segments/segments.h"
#include "strokes/strokes.h"

namespace {

std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, ',')) {
        cell.erase(std::remove(cell.begin(), cell.end(), '\r'), cell.end());
        cells.push_back(cell);
    }
    return cells;
}

bool ReadPrices(const std::string& path, std::vector<float>* high, std::vector<float>* low,
                std::vector<float>* close, std::string* error) {
    std::ifstream file(path);
    if (!file) {
        *error = path + ": cannot open";
        return false;
    }
    std::string line;
    if (!std::getline(file, line)) {
        *error = path + ": empty file";
        return false;
    }
    std::vector<std::string> header = SplitCells(line);
    for (auto& name : header) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    auto column = [&](const char* name) {
        return std::find(header.begin(), header.end(), name) - header.begin();
    };
    const size_t columns[3] = {static_cast<size_t>(column("high")),
                               static_cast<size_t>(column("low")),
                               static_cast<size_t>(column("close"))};
    std::vector<float>* series[3] = {high, low, close};
    for (size_t c : columns) {
        if (c >= header.size()) {
            *error = path + ":1: the header needs high, low and close columns";
            return false;
        }
    }
    for (int lineNumber = 2; std::getline(file, line); ++lineNumber) {
        if (line.empty() || line == "\r") continue;
        std::vector<std::string> cells = SplitCells(line);
        for (int s = 0; s < 3; ++s) {
            float value = 0.0f;
            const std::string* cell = columns[s] < cells.size() ? &cells[columns[s]] : nullptr;
            const auto result =
                cell ? std::from_chars(cell->data(), cell->data() + cell->size(), value)
                     : std::from_chars_result{nullptr, std::errc::invalid_argument};
            if (result.ec != std::errc() || result.ptr != cell->data() + cell->size()) {
                *error = path + ":" + std::to_string(lineNumber) + ": not a number";
                return false;
            }
            series[s]->push_back(value);
        }
    }
    return true;
}

int CountMarks(const std::vector<float>& series, size_t from, size_t to) {
    return static_cast<int>(std::count_if(series.begin() + static_cast<long>(from),
                                          series.begin() + static_cast<long>(to),
                                          [](float v) { return v > 0.0f; }));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tdxhost LIBRARY PRICES.csv\n");
        return 2;
    }
    std::string error;
    std::vector<float> high, low, close;
    if (!ReadPrices(argv[2], &high, &low, &close, &error)) {
        std::fprintf(stderr, "tdxhost: %s\n", error.c_str());
        return 1;
    }
    LoadedPlugin plugin;
    if (!LoadPlugin(argv[1], &plugin, &error)) {
        std::fprintf(stderr, "tdxhost: %s\n", error.c_str());
        return 1;
    }
    const auto bars = static_cast<int32_t>(high.size());
    std::vector<float> strokes(high.size()), segments(high.size());
    const bool ok =
        CallFunction(plugin, 1, bars, strokes.data(), high.data(), low.data(), close.data(),
                     &error) &&
        CallFunction(plugin, 2, bars, segments.data(), strokes.data(), nullptr, nullptr, &error);
    UnloadPlugin(&plugin);
    if (!ok) {
        std::fprintf(stderr, "tdxhost: %s\n", error.c_str());
        return 1;
    }

    // The merged-bar and extreme counts are not part of the plug-in's output;
    // the summary takes them from the stages of the same core.
    const size_t tableSize = high.empty() ? 1 : high.size();
    std::vector<strokeseg::MergedBar> merged(tableSize);
    const int32_t mergedCount =
        bars > 0 ? strokeseg::MergeInclusiveBars(bars, high.data(), low.data(), merged.data()) : 0;
    std::vector<strokeseg::StrokeRecord> strokeTable(tableSize);
    std::vector<float> extremes(high.size(), 0.0f);
    strokeseg::MarkSegmentEndpoints(
        strokeTable.data(), strokeseg::BuildStrokeTable(bars, strokes.data(), strokeTable.data()),
        extremes.data());

    // The first and the last bar of the stroke series carry the third input.
    const int strokeMarks = bars > 2 ? CountMarks(strokes, 1, strokes.size() - 1) : 0;
    const int segmentExtremes = CountMarks(extremes, 0, extremes.size());
    std::printf("file             %s\n", argv[2]);
    std::printf("bars             %d\n", bars);
    std::printf("merged bars      %d\n", mergedCount);
    std::printf("stroke endpoints %d\n", strokeMarks);
    std::printf("segment extremes %d\n", segmentExtremes);
    return 0;
}

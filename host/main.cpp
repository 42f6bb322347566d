// tdxhost: loads a plug-in library the way the terminal does and runs both
// functions on a price history, printing a short summary of their outputs.
//
//   tdxhost LIBRARY PRICES
//
// PRICES is a .csv file with high, low and close columns, or a .day file;
// the close is the third series. The counts of the core's stages (merged
// bars, segment extremes) are printed by bench/stage_summary.
#include <strokeseg/strokeseg.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "plugin_loader.h"
#include "price_readers.h"

namespace {

namespace host = strokeseg::host;
namespace readers = strokeseg::readers;

bool ReadPriceFile(const std::string& path, readers::PriceHistory* history, std::string* error) {
    readers::PriceFormat format = readers::PriceFormat::Csv;
    if (!readers::PriceFormatFromName(path, &format)) {
        *error = path + ": not a .csv, .day, .lc1 or .lc5 file";
        return false;
    }
    readers::FileBytes bytes;
    if (!readers::ReadFileBytes(path, &bytes, error)) return false;
    readers::PriceRead read = readers::ReadPrices(format, bytes.View(), path);
    if (!readers::ReadOk(read)) {
        *error = read.error;
        return false;
    }
    if (!readers::HasClose(read.history)) {
        *error = path + ": no close column";
        return false;
    }
    *history = std::move(read.history);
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
        std::fprintf(stderr, "usage: tdxhost LIBRARY PRICES\n");
        return 2;
    }
    std::string error;
    readers::PriceHistory prices;
    if (!ReadPriceFile(argv[2], &prices, &error)) {
        std::fprintf(stderr, "tdxhost: %s\n", error.c_str());
        return 1;
    }
    host::LoadedPlugin plugin;
    if (!host::LoadPlugin(argv[1], &plugin, &error)) {
        std::fprintf(stderr, "tdxhost: %s\n", error.c_str());
        return 1;
    }
    const size_t count = readers::BarCount(prices);
    const auto bars = static_cast<int32_t>(count);
    std::vector<float> strokes(count), segments(count);
    const bool ok =
        host::CallFunction(plugin, STROKESEG_CALC_STROKES, bars, strokes.data(), prices.high.data(),
                           prices.low.data(), prices.close.data(), &error) &&
        host::CallFunction(plugin, STROKESEG_CALC_SEGMENTS, bars, segments.data(), strokes.data(),
                           nullptr, nullptr, &error);
    host::UnloadPlugin(&plugin);
    if (!ok) {
        std::fprintf(stderr, "tdxhost: %s\n", error.c_str());
        return 1;
    }

    // The first and the last bar of the stroke series carry the third input.
    const int strokeMarks = count > 2 ? CountMarks(strokes, 1, count - 1) : 0;
    std::printf("file             %s\n", argv[2]);
    std::printf("bars             %d\n", bars);
    std::printf("stroke endpoints %d\n", strokeMarks);
    std::printf("segment line     %d bars\n", CountMarks(segments, 0, count));
    return 0;
}

// stage_summary: runs the core's stages on a price history and prints what
// each one found, for looking into a result by hand: the merged bars, the
// stroke endpoints and the segment extremes.
//
//   stage_summary PRICES.csv
//
// The CSV needs a header row naming high, low and close columns.
#include <cstdio>
#include <exception>
#include <vector>

#include "segments/segments.h"
#include "strokes/strokes.h"
#include "support/price_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stage_summary PRICES.csv\n");
        return 2;
    }
    PriceSeries prices;
    try {
        prices = ReadSamplePrices(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stage_summary: %s\n", e.what());
        return 1;
    }
    const size_t count = prices.high.size();
    const auto bars = static_cast<int32_t>(count);
    const size_t tableSize = count == 0 ? 1 : count;

    std::vector<strokeseg::MergedBar> merged(tableSize);
    const int32_t mergedCount =
        bars > 0 ? strokeseg::MergeInclusiveBars(bars, prices.high.data(), prices.low.data(),
                                                 merged.data())
                 : 0;
    // The first and the last bar of the stroke series carry the third input;
    // the endpoints lie between them.
    std::vector<float> strokes(count);
    strokeseg::CalcStrokes(bars, strokes.data(), prices.high.data(), prices.low.data(),
                           prices.close.data());
    int endpoints = 0;
    for (size_t i = 1; i + 1 < count; ++i) endpoints += strokes[i] > 0.0f;

    std::vector<strokeseg::StrokeRecord> strokeTable(tableSize);
    const int32_t records = strokeseg::BuildStrokeTable(bars, strokes.data(), strokeTable.data());
    std::vector<float> extremes(count, 0.0f);
    strokeseg::MarkSegmentEndpoints(strokeTable.data(), records, extremes.data());
    int segmentExtremes = 0;
    for (float value : extremes) segmentExtremes += value > 0.0f;

    std::printf("file             %s\n", argv[1]);
    std::printf("bars             %d\n", bars);
    std::printf("merged bars      %d\n", mergedCount);
    std::printf("stroke endpoints %d\n", endpoints);
    std::printf("stroke records   %d\n", records);
    std::printf("segment extremes %d\n", segmentExtremes);
    return 0;
}

// The C++ header over the C API: its objects and its errors.
#include <gtest/gtest.h>

#include "prefix_results.h"
#include "strokeseg/analysis.hpp"
#include "support/fuzz_series.h"
#include "zone_reference.h"

namespace {

TEST(CppHeader, StreamBatchAndHistoryAgree) {
    const BarSeries walk = RandomBars(5, 1500);
    std::vector<float> strokes, segments;
    const strokeseg::analysis::Lists lists =
        strokeseg::analysis::Analyze(walk.high, walk.low, walk.third, &strokes, &segments);
    const SeriesPair expected = PluginOnPrefix(Bars{"walk", walk.high, walk.low, walk.third},
                                               static_cast<int32_t>(walk.high.size()) - 1);
    EXPECT_TRUE(SameSeries(strokes, expected.strokes));
    EXPECT_TRUE(SameSeries(segments, expected.segments));
    EXPECT_TRUE(SameZones(lists.strokeZones, ReferenceZones(lists.strokes, STROKESEG_STROKE)));
    EXPECT_TRUE(SameZones(lists.segmentZones, ReferenceZones(lists.segments, STROKESEG_SEGMENT)));

    strokeseg::analysis::Stream live;
    for (size_t j = 0; j < walk.high.size(); ++j)
        live.Append(walk.high[j], walk.low[j], walk.third[j]);
    std::vector<float> liveStrokes, liveSegments;
    live.Series(&liveStrokes, &liveSegments);
    EXPECT_TRUE(SameSeries(liveStrokes, expected.strokes));
    EXPECT_TRUE(SameSeries(liveSegments, expected.segments));
    EXPECT_EQ(live.Points(STROKESEG_STROKE).size(), lists.strokes.size());
    EXPECT_EQ(live.Points(STROKESEG_SEGMENT).size(), lists.segments.size());
    EXPECT_TRUE(SameZones(live.Zones(STROKESEG_STROKE),
                          ReferenceZones(live.Points(STROKESEG_STROKE), STROKESEG_STROKE)));

    size_t held = 0;
    for (const strokeseg_row& r : strokeseg::analysis::History(walk.high, walk.low, walk.third)) {
        held += r.disappearedAt == -1;
    }
    EXPECT_EQ(held, lists.strokes.size() + lists.segments.size());
    size_t heldZones = 0;
    for (const strokeseg_zone_row& r :
         strokeseg::analysis::ZoneHistory(walk.high, walk.low, walk.third)) {
        heldZones += r.disappearedAt == -1;
    }
    EXPECT_EQ(heldZones, lists.strokeZones.size() + lists.segmentZones.size());
    EXPECT_GT(heldZones, 0u);
}

TEST(CppHeader, RefusalsAreThrown) {
    strokeseg::analysis::Stream live;
    EXPECT_THROW(live.UpdateLast(1, 1, 1), std::invalid_argument);
    EXPECT_THROW(strokeseg::analysis::Analyze({1, 2}, {1}, {1, 2}), std::invalid_argument);
    live.Append(2, 1, 1);
    EXPECT_NO_THROW(live.UpdateLast(3, 1, 1));
    EXPECT_EQ(live.LineRange(), std::make_pair(-1, -1));
}

}  // namespace

// The stages on their own: merged-bar records, the stroke table and the line
// fill, where they show a fault more plainly than the finished out does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cases/core_cases.h"
#include "segments/segments.h"
#include "strokes/strokes.h"
#include "support/price_file.h"
#include "support/series_match.h"

namespace {

std::vector<strokeseg::MergedBar> Merge(const std::vector<float>& high,
                                        const std::vector<float>& low) {
    std::vector<strokeseg::MergedBar> merged(high.size());
    const int32_t count = strokeseg::MergeInclusiveBars(static_cast<int32_t>(high.size()),
                                                        high.data(), low.data(), merged.data());
    merged.resize(static_cast<size_t>(count));
    return merged;
}

TEST(MergeInclusiveBars, RecordsOfTheCaseTable) {
    for (const StrokeCase& c : StrokeCases()) {
        if (c.merged.empty()) continue;
        SCOPED_TRACE(c.name);
        const std::vector<strokeseg::MergedBar> merged = Merge(c.high, c.low);
        ASSERT_EQ(merged.size(), c.merged.size());
        for (size_t k = 0; k < merged.size(); ++k) {
            SCOPED_TRACE("record " + std::to_string(k));
            EXPECT_EQ(merged[k].firstBar, c.merged[k].firstBar);
            EXPECT_EQ(merged[k].lastBar, c.merged[k].lastBar);
            EXPECT_TRUE(SameBits(merged[k].high, c.merged[k].high));
            EXPECT_TRUE(SameBits(merged[k].low, c.merged[k].low));
        }
    }
}

// On real prices: the records cover the bars in order, record 0 keeps bar 0,
// neighbours lie strictly above or below each other, and a record above its
// predecessor holds the largest high and low of its run (the smallest when
// below).
TEST(MergeInclusiveBars, InvariantsOnSamplePrices) {
    for (const std::string& file : SamplePriceFiles()) {
        SCOPED_TRACE(file);
        const PriceSeries p = ReadSamplePrices(file);
        const std::vector<strokeseg::MergedBar> merged = Merge(p.high, p.low);
        ASSERT_FALSE(merged.empty());
        EXPECT_EQ(merged.front().firstBar, 0);
        EXPECT_EQ(merged.back().lastBar, static_cast<int32_t>(p.high.size()) - 1);
        EXPECT_EQ(merged[0].high, p.high[0]);
        EXPECT_EQ(merged[0].low, p.low[0]);
        for (size_t k = 1; k < merged.size(); ++k) {
            SCOPED_TRACE("record " + std::to_string(k));
            const strokeseg::MergedBar& before = merged[k - 1];
            const strokeseg::MergedBar& record = merged[k];
            ASSERT_EQ(record.firstBar, before.lastBar + 1);
            ASSERT_LE(record.firstBar, record.lastBar);
            const bool above = record.high > before.high && record.low > before.low;
            const bool below = record.high < before.high && record.low < before.low;
            ASSERT_TRUE(above || below);
            float high = p.high[static_cast<size_t>(record.firstBar)];
            float low = p.low[static_cast<size_t>(record.firstBar)];
            for (int32_t j = record.firstBar + 1; j <= record.lastBar; ++j) {
                const float h = p.high[static_cast<size_t>(j)];
                const float l = p.low[static_cast<size_t>(j)];
                high = above ? std::fmax(high, h) : std::fmin(high, h);
                low = above ? std::fmax(low, l) : std::fmin(low, l);
            }
            EXPECT_EQ(record.high, high);
            EXPECT_EQ(record.low, low);
        }
    }
}

TEST(BuildStrokeTable, StrokesRunFromMarkToMark) {
    // Marks 5 (bar 1), 9 (bar 3), 9 (bar 4), 2 (bar 7); 0, negative and NaN are no marks.
    const std::vector<float> marks = {0, 5, -1, 9, 9, NAN, 0, 2};
    std::vector<strokeseg::StrokeRecord> table(marks.size());
    const int32_t markCount =
        strokeseg::BuildStrokeTable(static_cast<int32_t>(marks.size()), marks.data(), table.data());
    ASSERT_EQ(markCount, 4);
    struct Expected {
        float low, high;
        int32_t direction, startBar, endBar;
    };
    const Expected expected[] = {
        {5, 9, strokeseg::StrokeUp, 1, 3},
        {9, 9, strokeseg::StrokeDown, 3, 4},  // equal marks make a flat down stroke
        {2, 9, strokeseg::StrokeDown, 4, 7},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("stroke " + std::to_string(i));
        EXPECT_EQ(table[static_cast<size_t>(i)].low, expected[i].low);
        EXPECT_EQ(table[static_cast<size_t>(i)].high, expected[i].high);
        EXPECT_EQ(table[static_cast<size_t>(i)].direction, expected[i].direction);
        EXPECT_EQ(table[static_cast<size_t>(i)].startBar, expected[i].startBar);
        EXPECT_EQ(table[static_cast<size_t>(i)].endBar, expected[i].endBar);
    }
    EXPECT_EQ(table[3].startBar, 7);
}

// Endpoints 4 at bar 3 and 8 at bar 9: dividing first, then multiplying,
// then adding, each in single precision, gives 7.33333349 at bar 8; other
// orders or double precision differ in the last bit.
TEST(FillSegmentLines, OrderOfOperationsShowsInTheLastBit) {
    std::vector<float> out = {0, 0, 0, 4, 0, 0, 0, 0, 0, 8, 0};
    strokeseg::FillSegmentLines(static_cast<int32_t>(out.size()), out.data());
    EXPECT_TRUE(SeriesEqual(
        out, {0, 0, 0, 4, 4.66666651f, 5.33333349f, 6, 6.66666698f, 7.33333349f, 8, 0}));
    EXPECT_NE(out[8], 7.33333302f);
    EXPECT_NE(out[7], 6.66666651f);
}

TEST(FillSegmentLines, NeighbouringAndSingleEndpointsDrawNothing) {
    std::vector<float> neighbours = {0, 22, 17, 0};
    strokeseg::FillSegmentLines(4, neighbours.data());
    EXPECT_TRUE(SeriesEqual(neighbours, {0, 22, 17, 0}));
    std::vector<float> single = {0, 0, 15, 0, 0};
    strokeseg::FillSegmentLines(5, single.data());
    EXPECT_TRUE(SeriesEqual(single, {0, 0, 15, 0, 0}));
}

// Marks far apart and next to the edges of the blocks that the scans take at
// a time (16 and 32 bars), among non-marks that compare oddly: the scans must
// find exactly the bars whose value is greater than 0.
TEST(MarkScans, FindSparseMarksAtEveryBlockEdge) {
    const std::vector<std::vector<int32_t>> placements = {
        {0, 15}, {15, 16}, {16, 47}, {31, 32}, {1, 63}, {0, 64}, {17, 66}, {33, 34, 66}, {66}, {}};
    const float noMarks[] = {0.0f, -0.0f, -3.0f, NAN, -INFINITY};
    for (const std::vector<int32_t>& at : placements) {
        std::vector<float> marks(67);
        for (size_t k = 0; k < marks.size(); ++k) marks[k] = noMarks[k % 5];
        for (size_t i = 0; i < at.size(); ++i)
            marks[static_cast<size_t>(at[i])] = 10.0f + static_cast<float>(i);
        SCOPED_TRACE("marks at " + ::testing::PrintToString(at));

        std::vector<strokeseg::StrokeRecord> table(marks.size());
        const int32_t markCount = strokeseg::BuildStrokeTable(static_cast<int32_t>(marks.size()),
                                                              marks.data(), table.data());
        ASSERT_EQ(markCount, static_cast<int32_t>(at.size()));
        for (size_t i = 0; i < at.size(); ++i) EXPECT_EQ(table[i].startBar, at[i]);

        // The fill draws rising lines between consecutive marks and leaves
        // every other bar exactly as it was.
        std::vector<float> out = marks;
        strokeseg::FillSegmentLines(static_cast<int32_t>(out.size()), out.data());
        for (size_t k = 0; k < out.size(); ++k) {
            const bool inside = at.size() >= 2 && static_cast<int32_t>(k) > at.front() &&
                                static_cast<int32_t>(k) < at.back();
            const bool isMark =
                std::find(at.begin(), at.end(), static_cast<int32_t>(k)) != at.end();
            SCOPED_TRACE("bar " + std::to_string(k));
            if (inside && !isMark) {
                EXPECT_GT(out[k], out[k - 1]);
                EXPECT_LT(out[k], 10.0f + static_cast<float>(at.size()));
            } else {
                EXPECT_TRUE(SameBits(out[k], marks[k]));
            }
        }
    }
}

}  // namespace

// The kinds in the lists come from the computation, also where the output
// series cannot show them.
#include <gtest/gtest.h>

#include <random>

#include "prefix_results.h"
#include "segments/segments.h"
#include "support/random_series.h"
#include "support/series_match.h"

namespace {

// The provisional flag has no field here, so these tests say nothing about it.
struct Expected {
    int32_t bar;
    int32_t kind;
    float value;
};

// Compares in list order, so the order of the items counts too. An ASSERT that fails in here ends
// this helper and not the test that called it, which goes on to free its lists.
void ExpectItems(const strokeseg_lists* lists, int32_t level, const std::vector<Expected>& items) {
    const std::vector<strokeseg_point> listed =
        Points(strokeseg_lists_points(lists, level), strokeseg_lists_count(lists, level));
    // Must stop on a difference: the loop below indexes both vectors by the same i.
    ASSERT_EQ(listed.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(listed[i].bar, items[i].bar) << "item " << i;
        EXPECT_EQ(listed[i].kind, items[i].kind) << "item " << i;
        EXPECT_TRUE(SameBits(listed[i].value, items[i].value)) << "item " << i;
    }
}

// The vectors high and low have one entry per bar and equal lengths; the endpoints stand in the
// order in which the list should give them.
struct StrokeListCase {
    const char* name;
    std::vector<float> high, low;
    std::vector<Expected> endpoints;
};

// In the first case bar 1 has high and low both 12, so the value 12 fits a top as well as a
// bottom. In the third the bottom is 0, which in the output series looks like a bar with no
// endpoint. The list has to name the kind and the bar in both.
TEST(Lists, StrokeKindsWhereTheValueAloneCannotTell) {
    const StrokeListCase cases[] = {
        {"lone top on a bar whose high equals its low",
         {11.5f, 12, 11.5f, 9, 8, 8.5f, 9.5f},
         {10, 12, 10, 8, 7, 7.5f, 8.5f},
         {{1, STROKESEG_TOP, 12}}},
        {"lone bottom on a bar whose high equals its low",
         {10, 8, 10, 11, 12, 13, 14},
         {8.5f, 8, 8.5f, 9, 10, 11, 12},
         {{1, STROKESEG_BOTTOM, 8}}},
        {"a bottom of exactly 0, and the top after it",
         {3, 1, 3, 4, 5, 6, 5, 4},
         {2, 0, 2, 3, 4, 5, 4, 3},
         {{1, STROKESEG_BOTTOM, 0}, {5, STROKESEG_TOP, 6}}},
        {"negative prices: endpoints are listed as written",
         {-7, -9, -7, -6, -5, -4, -5, -6},
         {-8, -10, -8, -7, -6, -5, -6, -7},
         {{1, STROKESEG_BOTTOM, -10}, {5, STROKESEG_TOP, -4}}},
    };
    for (const StrokeListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A constant third series will do, because the output series are not asked for and the
        // endpoints alone are compared.
        const std::vector<float> third(c.high.size(), 1.0f);
        strokeseg_lists* lists = nullptr;
        // Null for both output series: the lists can be had without them.
        ASSERT_EQ(strokeseg_analyze(static_cast<int32_t>(c.high.size()), c.high.data(),
                                    c.low.data(), third.data(), nullptr, nullptr, &lists),
                  STROKESEG_OK);
        ExpectItems(lists, STROKESEG_STROKE, c.endpoints);
        strokeseg_lists_free(lists);
    }
}

// Here the marks are the input itself, one value per bar in the form of a stroke series, so shapes
// can be tried without finding prices that lead to them.
struct SegmentListCase {
    const char* name;
    std::vector<float> marks;
    std::vector<Expected> extremes;
};

// In the first case bar 13 holds 1 and the next positive mark is 1.5 at bar 21, past the -4 at bar
// 17. That stroke rises, so bar 13 is a bottom. In the flat case all three extremes have the value
// 1, and the kind cannot be read from the heights of the line.
TEST(Lists, SegmentKindsFollowTheStrokeBetweenPositiveMarks) {
    const SegmentListCase cases[] = {
        {"negative endpoints are no marks: the stroke from bar 13 runs up",
         {1, 1.5f, 0, 0, 0, 6,    0, 0, 0, -3, 0, 0, 0, 1,    0, 0,
          0, -4,   0, 0, 0, 1.5f, 0, 0, 0, -3, 0, 0, 0, 2.5f, 1},
         {{13, STROKESEG_BOTTOM, 1}}},
        {"a flat segment line",
         {1, 1, 3, 1, 2, 1, 1, 1, 1, 1, 1, 2, 1, 1},
         {{3, STROKESEG_BOTTOM, 1}, {7, STROKESEG_TOP, 1}, {10, STROKESEG_BOTTOM, 1}}},
        {"a held top confirmed by the next bottom",
         {7, 12, 9, 14, 13, 14, 12, 15, 14, 18},
         {{3, STROKESEG_TOP, 14}, {6, STROKESEG_BOTTOM, 12}}},
        {"a held extreme at the end is no extreme",
         {13, 14, 13, 14, 9, 12, 9, 11},
         {{3, STROKESEG_TOP, 14}}},
    };
    for (const SegmentListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = static_cast<int32_t>(c.marks.size());
        std::vector<float> line(c.marks.size());
        strokeseg_lists* lists = nullptr;
        // The line and the lists come out of one call, so both describe the same run over the
        // marks.
        ASSERT_EQ(strokeseg_segment_extremes(n, c.marks.data(), line.data(), &lists), STROKESEG_OK);
        ExpectItems(lists, STROKESEG_SEGMENT, c.extremes);
        // The marks are taken as given, so the stroke list stays empty.
        EXPECT_EQ(strokeseg_lists_count(lists, STROKESEG_STROKE), 0);
        strokeseg_lists_free(lists);
        std::vector<float> expected(c.marks.size());
        // The same marks go straight to the function behind the plug-in, which gives the line to
        // compare with. The output comes before the input in its arguments.
        strokeseg::CalcSegments(n, expected.data(), c.marks.data(), nullptr, nullptr);
        EXPECT_TRUE(SeriesEqual(line, expected));
    }
}

TEST(Lists, SegmentLineOfLooseMarksEqualsFunctionTwo) {
    // One generator with a fixed seed runs through all rounds, so the round named in a failure
    // comes up again on the next run.
    std::mt19937 rng(kRandomSeriesSeed);
    for (int round = 0; round < 2000; ++round) {
        const std::vector<float> marks = MakeRandomMarks(rng, RandomLength(rng));
        const auto n = static_cast<int32_t>(marks.size());
        std::vector<float> line(marks.size()), expected(marks.size());
        // Null for the lists: the line can be had alone.
        ASSERT_EQ(strokeseg_segment_extremes(n, marks.data(), line.data(), nullptr), STROKESEG_OK);
        strokeseg::CalcSegments(n, expected.data(), marks.data(), nullptr, nullptr);
        ASSERT_TRUE(SeriesEqual(line, expected)) << "round " << round;
    }
}

}  // namespace

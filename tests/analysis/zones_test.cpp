// Pivot zones in a batch: the rule on small lists of points, the plain
// reference on random lists, a search resumed where a list changed, and the
// zones of strokeseg_analyze's lists.
#include "zones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "prefix_results.h"
#include "zone_reference.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kUp = STROKESEG_BREAKOUT_UP;
constexpr int32_t kDown = STROKESEG_BREAKOUT_DOWN;
constexpr int32_t kNone = STROKESEG_BREAKOUT_NONE;

// Points on bars 0, 2, 4, ..., tops and bottoms in turn; the last
// `provisional` of them provisional.
std::vector<strokeseg_point> PointsOf(const std::vector<float>& values, int provisional) {
    std::vector<strokeseg_point> points;
    for (size_t i = 0; i < values.size(); ++i) {
        // The kind follows the index alone, whatever the values do. Adding provisional to i,
        // instead of subtracting it from the size, avoids unsigned wrap-around when it exceeds the
        // number of values; then every point is provisional.
        points.push_back({static_cast<int32_t>(2 * i),
                          i % 2 == 0 ? STROKESEG_TOP : STROKESEG_BOTTOM, values[i],
                          i + static_cast<size_t>(provisional) >= values.size() ? 1 : 0});
    }
    return points;
}

// Starts from an empty ZoneList, so FollowZones has no earlier result to resume from.
std::vector<strokeseg_zone> ZonesOf(const std::vector<strokeseg_point>& points, int32_t level) {
    strokeseg::analysis::ZoneList list;
    strokeseg::analysis::FollowZones(&list, points.data(), static_cast<int32_t>(points.size()),
                                     level);
    return list.zones;
}

struct ZoneCase {
    const char* name;
    std::vector<float> values;
    int provisional;  // trailing provisional points
    // Expected from the library and from the reference alike.
    std::vector<strokeseg_zone> zones;
};

// Ended is derived from breakout, so a case cannot name a direction for an open zone. The four
// prices go in the order zg, zd, gg, dd, and swapping them would still compile.
strokeseg_zone Zone(int32_t firstBar, int32_t lastBar, float zg, float zd, float gg, float dd,
                    int32_t strokes, int32_t breakout, int32_t provisional) {
    return strokeseg_zone{STROKESEG_STROKE,          firstBar, lastBar,    zg, zd, gg, dd, strokes,
                          breakout != kNone ? 1 : 0, breakout, provisional};
}

TEST(Zones, SmallListsFollowTheRule) {
    // Bars are twice the point index. In the first case 10, 5, 9, 6 give the band 6..9; the
    // strokes 6..8, 7..8 and 7..12 meet it, and 11..12 leaves it upwards. That makes six strokes
    // from bar 0 to bar 12, with gg 12 and dd 5. Open zones are expected provisional even where no
    // point is.
    const ZoneCase cases[] = {
        {"extended by every stroke that meets the band, then left up",
         {10, 5, 9, 6, 8, 7, 12, 11},
         0,
         {Zone(0, 12, 9, 6, 12, 5, 6, kUp, 0)}},
        {"the point after the leaving stroke decides it too",
         {10, 5, 9, 6, 8, 7, 12, 11},
         1,
         {Zone(0, 12, 9, 6, 12, 5, 6, kUp, 1)}},
        {"points later than that do not",
         {10, 5, 9, 6, 8, 7, 12, 11, 11.5f},
         1,
         {Zone(0, 12, 9, 6, 12, 5, 6, kUp, 0)}},
        {"a low equal to zg meets no band: it leaves up",
         {10, 5, 9, 6, 8, 9, 12},
         0,
         {Zone(0, 10, 9, 6, 10, 5, 5, kUp, 0)}},
        {"a high equal to zd meets no band: it leaves down",
         {10, 5, 9, 6, 8, 3, 6, 2},
         0,
         {Zone(0, 10, 9, 6, 10, 3, 5, kDown, 0)}},
        {"a band of no width forms nothing; the search moves on one stroke at a time",
         {10, 5, 9, 9, 4, 8, 5},
         0,
         {Zone(6, 12, 8, 5, 9, 4, 3, kNone, 1)}},
        {"equal endpoints inside the band extend it",
         {10, 5, 9, 6, 7, 7, 8},
         0,
         {Zone(0, 12, 9, 6, 10, 5, 6, kNone, 1)}},
        {"two zones share the point where the first was left",
         {10, 5, 9, 6, 12, 14, 11, 13, 12.5f},
         0,
         {Zone(0, 8, 9, 6, 12, 5, 4, kUp, 0), Zone(8, 16, 13, 12, 14, 11, 4, kNone, 1)}},
        {"strokes with a NaN end form nothing",
         {10, 5, kNaN, 6, 9, 5.5f, 8.5f},
         0,
         {Zone(6, 12, 8.5f, 6, 9, 5.5f, 3, kNone, 1)}},
        {"a stroke with a NaN end leaves down",
         {10, 5, 9, 6, 8, kNaN, 7},
         0,
         {Zone(0, 8, 9, 6, 10, 5, 4, kDown, 0)}},
        {"negative values and zero",
         {0, -5, -1, -4, -2, -4.5f},
         0,
         {Zone(0, 10, -1, -4, 0, -5, 5, kNone, 1)}},
        {"of equal zeros the first gives the band",
         {0.0f, -1, -0.0f, -0.5f},
         0,
         {Zone(0, 6, 0.0f, -0.5f, 0.0f, -1, 3, kNone, 1)}},
        {"of equal zeros the first gives the band, the other way round",
         {-0.0f, -1, 0.0f, -0.5f},
         0,
         {Zone(0, 6, -0.0f, -0.5f, -0.0f, -1, 3, kNone, 1)}},
        {"infinite ends", {INFINITY, 0, 5, 1, 4}, 0, {Zone(0, 8, 5, 1, INFINITY, 0, 4, kNone, 1)}},
        {"fewer than three strokes", {10, 5, 9}, 0, {}},
        {"no points", {}, 0, {}},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<strokeseg_point> points = PointsOf(c.values, c.provisional);
        EXPECT_TRUE(SameZones(ZonesOf(points, STROKESEG_STROKE), c.zones));
        // Holding the reference to the same handwritten zones gives the tests below, which have no
        // other expectation, a checked basis.
        EXPECT_TRUE(SameZones(ReferenceZones(points, STROKESEG_STROKE), c.zones));
    }
}

// Values on a coarse grid, so that ties at zg and zd are common, with NaN,
// zeros of both signs and infinities now and then.
float RandomValue(std::mt19937& rng) {
    // Of 41 equally likely picks three are special; the other 38 give whole numbers from -2 to 6,
    // among them a positive zero.
    const int pick = std::uniform_int_distribution<int>(0, 40)(rng);
    if (pick == 0) return kNaN;
    if (pick == 1) return -0.0f;
    if (pick == 2) return INFINITY;
    return static_cast<float>(pick % 9) - 2.0f;
}

std::vector<strokeseg_point> RandomPoints(std::mt19937& rng, size_t count) {
    std::vector<float> values(count);
    for (float& v : values) v = RandomValue(rng);
    // Up to four trailing points are provisional, which in a short list can be all of them.
    return PointsOf(values, std::uniform_int_distribution<int>(0, 4)(rng));
}

TEST(Zones, RandomListsMatchTheReference) {
    std::mt19937 rng(23);
    for (int round = 0; round < 3000; ++round) {
        // Lengths from 0 to 80 include lists too short for a zone.
        const std::vector<strokeseg_point> points =
            RandomPoints(rng, std::uniform_int_distribution<size_t>(0, 80)(rng));
        // The reference only copies the level into its zones, so alternating it checks that
        // FollowZones passes it on.
        const int32_t level = round % 2;
        ASSERT_TRUE(SameZones(ZonesOf(points, level), ReferenceZones(points, level)))
            << "round " << round;
    }
}

// A list changed from some point on, as a stream's list changes, again and
// again: the points before the first provisional one stay, the provisional
// ones are the last ones. The search resumed finds what a search from the
// start finds.
TEST(Zones, SearchResumedWhereTheListChanged) {
    std::mt19937 rng(2323);
    for (int round = 0; round < 400; ++round) {
        // Both live through all 40 updates of a round: FollowZones must meet its own earlier
        // result, and a fresh list here would turn each call into a full search.
        strokeseg::analysis::ZoneList list;
        std::vector<strokeseg_point> points;
        for (int update = 0; update < 40; ++update) {
            size_t settled = 0;
            while (settled < points.size() && points[settled].provisional == 0) ++settled;
            const size_t keep = std::uniform_int_distribution<size_t>(0, points.size())(rng);
            // Cuts provisional points only. With ten points of which the last three are
            // provisional, settled is 7: a keep of 4 leaves seven points, a keep of 9 leaves nine.
            // As keep is at most the size, the list never grows here.
            points.resize(std::max(settled, keep));
            for (strokeseg_point p :
                 RandomPoints(rng, std::uniform_int_distribution<size_t>(0, 6)(rng))) {
                // New points carry bars counted from 0, so they are shifted past the last bar to
                // keep the bars rising: after bar 12, the bars 0 and 2 become 13 and 16.
                p.bar = points.empty() ? 0 : points.back().bar + 1 + p.bar;
                points.push_back(p);
            }
            // Some of the provisional points become final in place.
            const size_t provisional = std::uniform_int_distribution<size_t>(
                0, std::min<size_t>(points.size() - settled, 4))(rng);
            // Replaces the flags that RandomPoints gave, so that the provisional points form one
            // run at the end of the joined list.
            for (size_t k = 0; k < points.size(); ++k) {
                points[k].provisional = k + provisional >= points.size() ? 1 : 0;
            }
            strokeseg::analysis::FollowZones(&list, points.data(),
                                             static_cast<int32_t>(points.size()), STROKESEG_STROKE);
            // Compares the whole list after every update, so zones found before the change are
            // checked along with the new ones, and a wrong resume shows at the update that caused
            // it.
            ASSERT_TRUE(SameZones(list.zones, ReferenceZones(points, STROKESEG_STROKE)))
                << "round " << round << ", update " << update;
        }
    }
}

TEST(Zones, BatchZonesAreThoseOfTheLists) {
    for (const Bars& bars : TestSeries()) {
        SCOPED_TRACE(bars.name);
        strokeseg_lists* lists = nullptr;
        ASSERT_EQ(strokeseg_analyze(static_cast<int32_t>(bars.high.size()), bars.high.data(),
                                    bars.low.data(), bars.third.data(), nullptr, nullptr, &lists),
                  STROKESEG_OK);
        for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
            // The reference works on the points of the same lists, so this checks that zones and
            // points agree, not that the points themselves are right.
            const std::vector<strokeseg_point> points =
                Points(strokeseg_lists_points(lists, level), strokeseg_lists_count(lists, level));
            // EXPECT rather than ASSERT, so that a mismatch at one level still lets the other be
            // checked and the lists be freed.
            EXPECT_TRUE(SameZones(strokeseg_lists_zones(lists, level),
                                  strokeseg_lists_zone_count(lists, level),
                                  ReferenceZones(points, level)))
                << "level " << level;
        }
        // A level that is neither of the two is expected to read as empty, with a null pointer,
        // and so are null lists below.
        EXPECT_EQ(strokeseg_lists_zone_count(lists, 2), 0);
        EXPECT_EQ(strokeseg_lists_zones(lists, 2), nullptr);
        strokeseg_lists_free(lists);
    }
    EXPECT_EQ(strokeseg_lists_zone_count(nullptr, STROKESEG_STROKE), 0);
    EXPECT_EQ(strokeseg_lists_zones(nullptr, STROKESEG_STROKE), nullptr);
}

}  // namespace

// Pivot zones of a stream: after every append and update they are the batch
// zones of the bars seen, the changes told lead from the zones before the
// call to those after it, and a zone that is not provisional never changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "prefix_results.h"
#include "support/series_match.h"
#include "zone_reference.h"
#include "zones.h"

namespace {

using strokeseg::analysis::SameZone;
using strokeseg::analysis::SameZoneFields;

struct StreamDeleter {
    void operator()(strokeseg_stream* s) const { strokeseg_stream_free(s); }
};
using Stream = std::unique_ptr<strokeseg_stream, StreamDeleter>;

std::vector<strokeseg_zone> StreamZones(const strokeseg_stream* s, int32_t level) {
    const strokeseg_zone* z = strokeseg_stream_zones(s, level);
    return std::vector<strokeseg_zone>(z, z + strokeseg_stream_zone_count(s, level));
}

std::vector<strokeseg_zone> BatchZones(const Bars& bars, int32_t level) {
    strokeseg_lists* lists = nullptr;
    EXPECT_EQ(strokeseg_analyze(static_cast<int32_t>(bars.high.size()), bars.high.data(),
                                bars.low.data(), bars.third.data(), nullptr, nullptr, &lists),
              STROKESEG_OK);
    const strokeseg_zone* z = strokeseg_lists_zones(lists, level);
    std::vector<strokeseg_zone> zones(z, z + strokeseg_lists_zone_count(lists, level));
    strokeseg_lists_free(lists);
    return zones;
}

// The zones of one level before a call with its changes applied; each
// change must be one: a zone told as extended or ended differs from the one
// before, a dropped one is the one that was there.
::testing::AssertionResult Applied(std::vector<strokeseg_zone> zones,
                                   const std::vector<strokeseg_zone_change>& changes, int32_t level,
                                   std::vector<strokeseg_zone>* after) {
    for (const strokeseg_zone_change& c : changes) {
        if (c.zone.level != level) continue;
        auto same = std::find_if(zones.begin(), zones.end(),
                                 [&](const strokeseg_zone& z) { return SameZone(z, c.zone); });
        if (c.action == STROKESEG_ZONE_FORMED) {
            if (same != zones.end()) return ::testing::AssertionFailure() << "formed twice";
            zones.insert(
                std::find_if(zones.begin(), zones.end(),
                             [&](const strokeseg_zone& z) { return z.firstBar > c.zone.firstBar; }),
                c.zone);
            continue;
        }
        if (same == zones.end()) return ::testing::AssertionFailure() << "no such zone";
        if (c.action == STROKESEG_ZONE_DROPPED) {
            if (!SameZoneFields(*same, c.zone)) {
                return ::testing::AssertionFailure() << "dropped zone told otherwise";
            }
            zones.erase(same);
            continue;
        }
        if (SameZoneFields(*same, c.zone)) return ::testing::AssertionFailure() << "no change";
        if ((c.action == STROKESEG_ZONE_ENDED) != (c.zone.ended != 0)) {
            return ::testing::AssertionFailure() << "action " << c.action << " on a zone with "
                                                 << "ended " << c.zone.ended;
        }
        *same = c.zone;
    }
    *after = zones;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameFields(const std::vector<strokeseg_zone>& a,
                                      const std::vector<strokeseg_zone>& b) {
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << a.size() << " zones against " << b.size();
    }
    for (size_t k = 0; k < a.size(); ++k) {
        if (!SameZoneFields(a[k], b[k])) return ::testing::AssertionFailure() << "zone " << k;
    }
    return ::testing::AssertionSuccess();
}

// Zones or changes alike to the bit, provisional flags included.
template <typename Item>
bool Identical(const Item* a, int32_t aCount, const Item* b, int32_t bCount) {
    return aCount == bCount &&
           (aCount == 0 || std::memcmp(a, b, sizeof(Item) * static_cast<size_t>(aCount)) == 0);
}

// A stream whose zones were read for the first time after the same calls
// tells the same zones and the same changes, to the bit, as one whose zones
// were read after every call.
::testing::AssertionResult SameZoneReads(const strokeseg_stream* late,
                                         const strokeseg_stream* every) {
    for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        if (!Identical(
                strokeseg_stream_zones(late, level), strokeseg_stream_zone_count(late, level),
                strokeseg_stream_zones(every, level), strokeseg_stream_zone_count(every, level))) {
            return ::testing::AssertionFailure() << "the zones of level " << level << " differ";
        }
    }
    if (!Identical(strokeseg_stream_zone_changes(late), strokeseg_stream_zone_change_count(late),
                   strokeseg_stream_zone_changes(every),
                   strokeseg_stream_zone_change_count(every))) {
        return ::testing::AssertionFailure() << "the changes differ";
    }
    return ::testing::AssertionSuccess();
}

// A value the forming bar might show before its final one.
float Draft(std::mt19937& rng, float value) {
    const int pick = static_cast<int>(rng() % 12);
    if (pick == 0) return value;
    const float step = std::isfinite(value) && value != 0.0f ? std::fabs(value) * 0.02f : 1.0f;
    return value + step * static_cast<float>(static_cast<int>(rng() % 9) - 4);
}

TEST(StreamZones, FollowTheBarsSeenAndTellWhatChanged) {
    std::mt19937 rng(29);
    int reopened = 0;
    for (const Bars& full : TestSeries()) {
        const auto n = static_cast<int32_t>(full.high.size());
        if (n > 2600) continue;
        SCOPED_TRACE(full.name);
        Stream stream(strokeseg_stream_new());
        // Streams fed the same calls whose zones are first read at a bar of
        // their own (after reading only their points, or nothing, since):
        // from then on after every call.
        Stream late[3] = {Stream(strokeseg_stream_new()), Stream(strokeseg_stream_new()),
                          Stream(strokeseg_stream_new())};
        const int32_t firstRead[3] = {1, n / 3, 2 * n / 3};
        Bars seen{full.name, {}, {}, {}};
        std::vector<strokeseg_zone> before[2];
        // Every zone seen that was not provisional, to be found in every
        // later result as it was.
        std::vector<strokeseg_zone> settled[2];
        const auto draft = [&rng](float value) { return Draft(rng, value); };
        for (int32_t t = 0; t < n; ++t) {
            const int updates = static_cast<int>(rng() % 3);
            for (int call = 0; call <= updates; ++call) {
                ASSERT_EQ(StreamCall(stream.get(), full, t, call, updates, draft, &seen),
                          STROKESEG_OK);
                for (int k = 0; k < 3; ++k) {
                    strokeseg_stream* s = late[k].get();
                    const float h = seen.high.back(), l = seen.low.back(), c = seen.third.back();
                    ASSERT_EQ(call == 0 ? strokeseg_stream_append(s, h, l, c)
                                        : strokeseg_stream_update_last(s, h, l, c),
                              STROKESEG_OK);
                    if (t < firstRead[k] && (t + call) % 3 == k) {
                        strokeseg_stream_count(s, STROKESEG_STROKE);
                    }
                    if (t >= firstRead[k] && (t > firstRead[k] || call == updates)) {
                        ASSERT_TRUE(SameZoneReads(s, stream.get()))
                            << "first read at " << firstRead[k] << ", t " << t << ", call " << call;
                    }
                }
                const strokeseg_zone_change* c0 = strokeseg_stream_zone_changes(stream.get());
                const std::vector<strokeseg_zone_change> changes(
                    c0, c0 + strokeseg_stream_zone_change_count(stream.get()));
                for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
                    const std::vector<strokeseg_zone> now = StreamZones(stream.get(), level);
                    // The forming bar makes more provisional in a stream than
                    // in a batch of the same bars.
                    ASSERT_TRUE(SameFields(now, BatchZones(seen, level)))
                        << "level " << level << ", t " << t << ", call " << call;
                    const strokeseg_point* p = strokeseg_stream_points(stream.get(), level);
                    ASSERT_TRUE(SameZones(
                        now, ReferenceZones(std::vector<strokeseg_point>(
                                                p, p + strokeseg_stream_count(stream.get(), level)),
                                            level)))
                        << "level " << level << ", t " << t << ", call " << call;
                    std::vector<strokeseg_zone> told;
                    ASSERT_TRUE(Applied(before[level], changes, level, &told))
                        << "level " << level << ", t " << t;
                    ASSERT_TRUE(SameFields(told, now)) << "level " << level << ", t " << t;
                    for (const strokeseg_zone& z : settled[level]) {
                        ASSERT_TRUE(std::any_of(now.begin(), now.end(),
                                                [&](const strokeseg_zone& y) {
                                                    return SameZoneFields(y, z) &&
                                                           y.provisional == 0;
                                                }))
                            << "a zone from bar " << z.firstBar << " changed at " << t;
                    }
                    for (const strokeseg_zone& z : now) {
                        if (z.provisional == 0 &&
                            std::none_of(settled[level].begin(), settled[level].end(),
                                         [&](const strokeseg_zone& y) { return SameZone(y, z); })) {
                            settled[level].push_back(z);
                        }
                    }
                    for (const strokeseg_zone& z : before[level]) {
                        reopened +=
                            std::any_of(now.begin(), now.end(), [&](const strokeseg_zone& y) {
                                return SameZone(y, z) && z.ended != 0 && y.ended == 0;
                            });
                    }
                    before[level] = now;
                }
            }
        }
    }
    // The walk saw zones end and open again as the last endpoint moved.
    EXPECT_GT(reopened, 0);
}

TEST(StreamZones, RefusesWhatItCannotRead) {
    Stream stream(strokeseg_stream_new());
    EXPECT_EQ(strokeseg_stream_zone_count(stream.get(), 2), 0);
    EXPECT_EQ(strokeseg_stream_zones(stream.get(), -1), nullptr);
    EXPECT_EQ(strokeseg_stream_zone_count(nullptr, STROKESEG_STROKE), 0);
    EXPECT_EQ(strokeseg_stream_zones(nullptr, STROKESEG_STROKE), nullptr);
    EXPECT_EQ(strokeseg_stream_zone_change_count(nullptr), 0);
    EXPECT_EQ(strokeseg_stream_zone_changes(nullptr), nullptr);
    EXPECT_EQ(strokeseg_stream_zone_change_count(stream.get()), 0);
}

}  // namespace

/*
 * Finds pivot zones by a plain forward search over strokes, where each stroke is the price range
 * between two neighbouring points. Three strokes in a row that share a band open a zone, later
 * strokes extend it while they meet that band, and the first one that does not ends it and starts
 * the next search. ReferenceZones keeps nothing between calls; SameZones compares its result with
 * another list and describes the zones on a mismatch.
 */
#include "zone_reference.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "support/series_match.h"

namespace {

struct StrokeRange {
    // Meaningful only when nan is false, since std::min and std::max depend on argument order once
    // an end is NaN.
    float low, high;
    bool nan;
};

// Of equal ends the first one is both bounds (std::min and std::max keep
// the first of equals).
StrokeRange Stroke(const std::vector<strokeseg_point>& points, size_t i) {
    const float a = points[i].value;
    const float b = points[i + 1].value;
    return StrokeRange{std::min(a, b), std::max(a, b), std::isnan(a) || std::isnan(b)};
}

// Floats print with the stream's default six digits, so two zones that differ only in their last
// bits can read alike.
std::string Describe(const strokeseg_zone& z) {
    std::ostringstream out;
    out << "{level " << z.level << ", bars " << z.firstBar << ".." << z.lastBar << ", zg " << z.zg
        << ", zd " << z.zd << ", gg " << z.gg << ", dd " << z.dd << ", strokes " << z.strokes
        << ", ended " << z.ended << ", breakout " << z.breakout << ", provisional " << z.provisional
        << "}";
    return out.str();
}

bool Same(const strokeseg_zone& a, const strokeseg_zone& b) {
    return a.level == b.level && a.firstBar == b.firstBar && a.lastBar == b.lastBar &&
           SameBits(a.zg, b.zg) && SameBits(a.zd, b.zd) && SameBits(a.gg, b.gg) &&
           SameBits(a.dd, b.dd) && a.strokes == b.strokes && a.ended == b.ended &&
           a.breakout == b.breakout && a.provisional == b.provisional;
}

}  // namespace

std::vector<strokeseg_zone> ReferenceZones(const std::vector<strokeseg_point>& points,
                                           int32_t level) {
    std::vector<strokeseg_zone> zones;
    const size_t strokes = points.size() < 2 ? 0 : points.size() - 1;
    size_t i = 0;
    // Written as a sum because strokes - 2 would wrap around for short lists; three strokes take
    // four points.
    while (i + 2 < strokes) {
        const StrokeRange s[3] = {Stroke(points, i), Stroke(points, i + 1), Stroke(points, i + 2)};
        // The band is the overlap of the three: points 10, 5, 9, 6 give strokes 5..10, 5..9 and
        // 6..9, so zg is 9 and zd 6.
        const float zg = std::min({s[0].high, s[1].high, s[2].high});
        const float zd = std::max({s[0].low, s[1].low, s[2].low});
        if (s[0].nan || s[1].nan || s[2].nan || !(zg > zd)) {
            ++i;
            continue;
        }
        std::vector<float> highs = {s[0].high, s[1].high, s[2].high};
        std::vector<float> lows = {s[0].low, s[1].low, s[2].low};
        size_t m = i + 2;
        // m is the last stroke of the zone. The band stays as the first three strokes set it; only
        // the extremes grow.
        while (m + 1 < strokes) {
            const StrokeRange next = Stroke(points, m + 1);
            if (next.nan || !(next.low < zg && next.high > zd)) break;
            highs.push_back(next.high);
            lows.push_back(next.low);
            ++m;
        }
        strokeseg_zone z{};
        z.level = level;
        z.firstBar = points[i].bar;
        z.lastBar = points[m + 1].bar;
        z.zg = zg;
        z.zd = zd;
        z.gg = *std::max_element(highs.begin(), highs.end());
        z.dd = *std::min_element(lows.begin(), lows.end());
        z.strokes = static_cast<int32_t>(m + 1 - i);
        z.ended = m + 1 < strokes ? 1 : 0;
        z.breakout = STROKESEG_BREAKOUT_NONE;
        if (z.ended != 0) {
            const StrokeRange left = Stroke(points, m + 1);
            // A leaving stroke with a NaN end counts as down.
            z.breakout =
                !left.nan && left.low >= zg ? STROKESEG_BREAKOUT_UP : STROKESEG_BREAKOUT_DOWN;
        }
        z.provisional = z.ended == 0 ? 1 : 0;
        // The leaving stroke ends at point m + 2, so that point still decides the zone. An open
        // zone has no such point, hence the second bound.
        for (size_t k = i; k <= m + 2 && k < points.size(); ++k) {
            if (points[k].provisional != 0) z.provisional = 1;
        }
        zones.push_back(z);
        if (z.ended == 0) break;
        // The leaving stroke may be the first of the next zone, so neighbouring zones can share a
        // point.
        i = m + 1;
    }
    return zones;
}

::testing::AssertionResult SameZones(const strokeseg_zone* actual, int32_t count,
                                     const std::vector<strokeseg_zone>& expected) {
    if (count != static_cast<int32_t>(expected.size())) {
        auto failure = ::testing::AssertionFailure();
        failure << count << " zones, expected " << expected.size() << ":";
        for (const strokeseg_zone& z : expected) failure << "\n  " << Describe(z);
        for (int32_t k = 0; k < count; ++k) failure << "\n  got " << Describe(actual[k]);
        return failure;
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!Same(actual[k], expected[static_cast<size_t>(k)])) {
            return ::testing::AssertionFailure()
                   << "zone " << k << " is " << Describe(actual[k]) << ", expected "
                   << Describe(expected[static_cast<size_t>(k)]);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameZones(const std::vector<strokeseg_zone>& actual,
                                     const std::vector<strokeseg_zone>& expected) {
    return SameZones(actual.data(), static_cast<int32_t>(actual.size()), expected);
}

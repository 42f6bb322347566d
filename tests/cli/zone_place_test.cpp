// Where the last bar stands against a zone, as the scan summary tells it: by
// the rule by which a stroke meets the band, ties included.
#include <gtest/gtest.h>

#include <limits>

#include "zone_table.h"

namespace {

TEST(ZonePlace, MeetingTheBandIsInsideTouchingItFromOutsideIsNot) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    strokeseg_zone zone{};
    zone.zd = 10.0f;
    zone.zg = 12.0f;
    struct Case {
        float high, low;
        const char* place;
    };
    const Case cases[] = {
        {11.5f, 10.5f, "inside"}, {13.0f, 9.0f, "inside"},  // within, and across the band
        {12.5f, 11.9f, "inside"}, {10.1f, 9.0f, "inside"},  // over one edge
        {13.0f, 12.0f, "above"},  {14.0f, 12.5f, "above"},  // low at zg counts as left up
        {10.0f, 9.0f, "below"},   {9.5f, 8.0f, "below"},    // high at zd: left down
        {kNaN, 11.0f, ""},        {kNaN, kNaN, ""},         // nothing to compare
        {11.0f, kNaN, ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(strokeseg::cli::PlaceAgainstZone(zone, c.high, c.low), c.place)
            << c.high << " " << c.low;
    }
}

}  // namespace

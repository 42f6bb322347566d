// The pivot zones of an analysis as text: the zone table (analyze --zones),
// the zone history (history --zones), the zones in the JSON result and the
// scan summary's word for where the last bar stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "price_history.h"
#include "strokeseg/analysis.h"

namespace strokeseg::cli {

// level,first_bar,first_date[,first_time],last_bar,last_date[,last_time],
// zg,zd,gg,dd,strokes,ended,breakout,provisional: one line per zone, in the
// order given (stroke level first, each in bar order). level is stroke or
// segment, ended and provisional 1 or 0, breakout up, down or empty while
// the zone is open; values as the shortest text that reads back as the
// same float.
std::string ZoneTableCsv(const readers::PriceHistory& history,
                         const std::vector<strokeseg_zone>& zones);

// The same columns but provisional, then appeared_at,appeared_date
// [,appeared_time],disappeared_at,disappeared_date[,disappeared_time]: one
// line per row of the as-of zone history, -1 and empty dates for a row that
// the result on the whole file still holds.
std::string ZoneHistoryCsv(const readers::PriceHistory& history, const strokeseg_zone_row* rows,
                           int32_t count);

// The zones as the items of a JSON array, each on a line of its own after
// indent: {"level": "stroke", "firstBar": 3, "firstDate": "...", ...}.
std::string ZonesJson(const readers::PriceHistory& history,
                      const std::vector<strokeseg_zone>& zones, const std::string& indent);

// Where a bar with this high and low stands against the zone's band, by
// the rule by which a stroke meets it: "inside" where its range meets the
// band (low < zg and high > zd), "above" where its low is zg or above,
// "below" where its high is zd or below; "" where none holds (a NaN).
const char* PlaceAgainstZone(const strokeseg_zone& zone, float high, float low);

}  // namespace strokeseg::cli

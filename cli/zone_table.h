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

// The summary of one analysed file, as one row of the scan's CSV.
#pragma once

#include <string>

#include "price_analysis.h"
#include "price_history.h"

namespace strokeseg::cli {

// file,bars,first_date,last_date,stroke_endpoints,segment_extremes,
// last_extreme_kind,last_extreme_date,last_extreme_value,last_stroke,
// stroke_zone,segment_zone,last_extreme_provisional
std::string ScanSummaryHeader();

// last_stroke is up when the last stroke endpoint is a top (the last stroke
// rose to it), down when it is a bottom, empty without two endpoints.
// stroke_zone and segment_zone tell where the last bar stands against the
// last zone of the level: inside, above or below (see PlaceAgainstZone),
// empty without a zone.
// last_extreme_provisional is 1 when bars to come could still move or
// remove the last segment extreme, 0 when it stays, empty without one.
std::string ScanSummaryRow(const std::string& file, const readers::PriceHistory& history,
                           const Analysis& analysis);

// A CSV cell: quoted when it holds a separator, a quote or a line break.
std::string CsvCell(const std::string& text);

}  // namespace strokeseg::cli

/*
 * Builds the scan's CSV text, one line per analysed file. A row is put together from left to right
 * in the order of the header's thirteen columns, and a value that does not exist leaves its cell
 * empty but keeps its comma, so rows stay aligned. Counts, extremes and zones come from the
 * analysis, dates and the last bar's range from the history.
 */
#include "scan_summary.h"

#include "reader_common.h"
#include "result_formats.h"
#include "zone_table.h"

namespace strokeseg::cli {

std::string ScanSummaryHeader() {
    // The scan recognises earlier summaries by the first 31 characters, up to the comma after
    // last_date, so these four columns must stay in front.
    return "file,bars,first_date,last_date,stroke_endpoints,segment_extremes,"
           "last_extreme_kind,last_extreme_date,last_extreme_value,last_stroke,stroke_zone,"
           "segment_zone,last_extreme_provisional\n";
}

std::string CsvCell(const std::string& text) {
    if (text.find_first_of(",;\t\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside the cell is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ScanSummaryRow(const std::string& file, const readers::PriceHistory& history,
                           const Analysis& analysis) {
    const size_t bars = readers::BarCount(history);
    std::string row = CsvCell(file) + "," + std::to_string(bars) + "," +
                      (bars ? BarLabel(history, 0) + "," + BarLabel(history, bars - 1) : ",") +
                      "," + std::to_string(analysis.strokeEndpoints.size()) + "," +
                      std::to_string(analysis.segmentExtremes.size()) + ",";
    // Two commas stand for three empty cells: kind, date and value.
    if (analysis.segmentExtremes.empty()) {
        row += ",,";
    } else {
        const Extreme& last = analysis.segmentExtremes.back();
        row += std::string(KindName(last.kind)) + "," +
               BarLabel(history, static_cast<size_t>(last.bar)) + "," +
               readers::FormatFloat(last.value);
    }
    row += ",";
    if (analysis.strokeEndpoints.size() >= 2) {
        row += analysis.strokeEndpoints.back().kind == ExtremeKind::Top ? "up" : "down";
    }
    for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        row += ",";
        const strokeseg_zone* last = nullptr;
        // The last match wins, so zones of one level must come in bar order.
        for (const strokeseg_zone& zone : analysis.zones) {
            if (zone.level == level) last = &zone;
        }
        // Only a zone that was found leads to bars - 1, which would wrap around for a history
        // without bars.
        if (last != nullptr) {
            row += PlaceAgainstZone(*last, history.high[bars - 1], history.low[bars - 1]);
        }
    }
    row += ",";
    if (!analysis.segmentExtremes.empty()) {
        row += analysis.segmentExtremes.back().provisional ? "1" : "0";
    }
    return row + "\n";
}

}  // namespace strokeseg::cli

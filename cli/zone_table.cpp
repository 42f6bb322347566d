/*
 * Writes pivot zones as CSV or JSON text and names a bar's place against a zone. Both CSV tables
 * take their shared columns from one header function and one cell function, which must keep the
 * same order; each table then adds its own last columns. The JSON form builds its items
 * separately, so a new zone field has to be added there too.
 */
#include "zone_table.h"

#include "calendar.h"
#include "reader_common.h"
#include "result_formats.h"
#include "text_append.h"

namespace strokeseg::cli {

namespace {

// Any level other than the stroke level reads as segment.
const char* LevelName(int32_t level) { return level == STROKESEG_STROKE ? "stroke" : "segment"; }

const char* BreakoutName(int32_t breakout) {
    switch (breakout) {
        case STROKESEG_BREAKOUT_UP: return "up";
        case STROKESEG_BREAKOUT_DOWN: return "down";
        default: return "";
    }
}

// The header of a bar's cells: NAME_bar,NAME_date[,NAME_time], or _at for
// the history's bars.
std::string BarHeader(const std::string& name, const char* index, bool intraday) {
    return name + index + "," + name + "_date" + (intraday ? "," + name + "_time" : "");
}

// The cells that the zone table and the zone history share, each followed
// by a comma.
void AppendZoneCells(const readers::PriceHistory& history, const strokeseg_zone& zone,
                     std::string* csv) {
    *csv += LevelName(zone.level);
    *csv += ',';
    AppendBarCells(history, zone.firstBar, csv);
    *csv += ',';
    AppendBarCells(history, zone.lastBar, csv);
    // The order matches zg,zd,gg,dd in ZoneHeader; the braces copy the four floats into a list, so
    // the loop reads them by value.
    for (const float value : {zone.zg, zone.zd, zone.gg, zone.dd}) {
        *csv += ',';
        readers::AppendFloat(csv, value);
    }
    *csv += ',' + std::to_string(zone.strokes) + ',' + (zone.ended ? "1," : "0,") +
            BreakoutName(zone.breakout) + ',';
}

std::string ZoneHeader(bool intraday) {
    // Ends with a comma, as AppendZoneCells does, so that a caller can put its own columns
    // straight after it.
    return "level," + BarHeader("first", "_bar", intraday) + "," +
           BarHeader("last", "_bar", intraday) + ",zg,zd,gg,dd,strokes,ended,breakout,";
}

}  // namespace

std::string ZoneTableCsv(const readers::PriceHistory& history,
                         const std::vector<strokeseg_zone>& zones) {
    std::string csv = ZoneHeader(history.intraday) + "provisional\n";
    for (const strokeseg_zone& zone : zones) {
        AppendZoneCells(history, zone, &csv);
        csv += zone.provisional ? "1\n" : "0\n";
    }
    return csv;
}

std::string ZoneHistoryCsv(const readers::PriceHistory& history, const strokeseg_zone_row* rows,
                           int32_t count) {
    std::string csv = ZoneHeader(history.intraday) +
                      BarHeader("appeared", "_at", history.intraday) + "," +
                      BarHeader("disappeared", "_at", history.intraday) + "\n";
    // With a count of 0 the loop never touches rows, and the text is the header alone.
    for (int32_t i = 0; i < count; ++i) {
        AppendZoneCells(history, rows[i].zone, &csv);
        AppendBarCells(history, rows[i].appearedAt, &csv);
        csv += ',';
        AppendBarCells(history, rows[i].disappearedAt, &csv);
        csv += '\n';
    }
    return csv;
}

std::string ZonesJson(const readers::PriceHistory& history,
                      const std::vector<strokeseg_zone>& zones, const std::string& indent) {
    std::string json;
    for (size_t i = 0; i < zones.size(); ++i) {
        const strokeseg_zone& z = zones[i];
        // A line break comes before each item, the first included, and none after the last, so the
        // text fits right behind an opening bracket. Without zones it is empty. An open breakout
        // becomes null here, where the CSV leaves the cell empty.
        json += (i ? ",\n" : "\n") + indent + "{\"level\": \"" + LevelName(z.level) +
                "\", \"firstBar\": " + std::to_string(z.firstBar) + ", \"firstDate\": \"" +
                BarLabel(history, static_cast<size_t>(z.firstBar)) +
                "\", \"lastBar\": " + std::to_string(z.lastBar) + ", \"lastDate\": \"" +
                BarLabel(history, static_cast<size_t>(z.lastBar)) +
                "\", \"zg\": " + readers::FormatFloat(z.zg) +
                ", \"zd\": " + readers::FormatFloat(z.zd) +
                ", \"gg\": " + readers::FormatFloat(z.gg) +
                ", \"dd\": " + readers::FormatFloat(z.dd) +
                ", \"strokes\": " + std::to_string(z.strokes) +
                ", \"ended\": " + (z.ended ? "true" : "false") + ", \"breakout\": " +
                (z.breakout == STROKESEG_BREAKOUT_NONE
                     ? std::string("null")
                     : std::string("\"") + BreakoutName(z.breakout) + "\"") +
                ", \"provisional\": " + (z.provisional ? "true" : "false") + "}";
    }
    return json;
}

const char* PlaceAgainstZone(const strokeseg_zone& zone, float high, float low) {
    // Both comparisons are strict, so touching an edge is not inside. With zd 10 and zg 12, a bar
    // from 11 to 13 is inside, one from 12 to 13 is above and one from 9 to 10 is below.
    if (low < zone.zg && high > zone.zd) return "inside";
    if (low >= zone.zg) return "above";
    if (high <= zone.zd) return "below";
    // Ordinary numbers never get here: when the first test fails, one of the other two holds. A
    // NaN makes its comparisons false.
    return "";
}

}  // namespace strokeseg::cli

// strokeseg history FILE: the as-of table of one price history, one row per
// stretch of bars during which the result held a stroke endpoint or a
// segment extreme.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart.h"
#include "chart_file.h"
#include "price_analysis.h"
#include "price_history.h"
#include "strokeseg/analysis.h"

namespace strokeseg::cli {

struct HistoryOptions {
    std::string input;
    std::string output;  // "" or "-": standard output
    bool json = false;   // JSON (as for an output named .json), not CSV
    std::string third = "close";
    bool thirdAsked = false;
    std::string format;  // "" by the extension
    int32_t priceScale = 100;
    std::string zones;  // the zone history's file, "" for none
    std::string chart;  // the as-of chart, "" for none
};

// level,kind,bar,date[,time],value,appeared_at,appeared_date[,appeared_time],
// disappeared_at,disappeared_date[,disappeared_time]: one line per row, bars
// as indexes and as the history's dates, -1 and empty dates for a row that
// the result on the whole file still holds.
std::string HistoryCsv(const readers::PriceHistory& history, const strokeseg_row* rows,
                       int32_t count);

// The chart of the as-of history: the bars with the result on all of them,
// and each row's point where it stood and the bar at which it became known.
strokeseg::chart::ChartInput AsOfChartInput(const ChartRequest& request, const std::string& title,
                                            const readers::PriceHistory& history,
                                            const Analysis& analysis, const strokeseg_row* rows,
                                            int32_t count, std::string* warning);
// The header line of HistoryCsv, with its line break.
const char* HistoryCsvHeader(bool intraday);

// The same rows as JSON objects, with dates (null for -1) and whether each
// row still there at the end is provisional: marks `provisional` (one per
// row, from the lists of the whole file) tell which are.
std::string HistoryJson(const std::string& fileName, const readers::PriceHistory& history,
                        ThirdSeries third, const strokeseg_row* rows, int32_t count,
                        const std::vector<bool>& provisional);

// The exit code (exit_codes.h), with a message on stderr for a failure.
int RunHistory(const HistoryOptions& options);

}  // namespace strokeseg::cli

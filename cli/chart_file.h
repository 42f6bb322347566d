// The chart of one analysis: SVG, or for .html and .htm an HTML page.
#pragma once

#include <cstdint>
#include <string>

#include "chart.h"
#include "price_analysis.h"
#include "price_history.h"

namespace strokeseg::cli {

// A page stays quick to open and to move around in up to this many bars;
// longer histories show their last bars unless --last says otherwise.
constexpr int64_t kChartBarLimit = 250000;

struct ChartRequest {
    std::string path;
    bool greenUp = false;  // rising bars green, falling red (the terminal: red up)
    int64_t last = -1;     // draw the last N bars; 0 all of them; -1 not given
};

// What the chart of an analysis shows: the bars that the request and the
// limit leave, with the analysis's series and lists on them. Sets *warning
// when the limit cuts the history.
strokeseg::chart::ChartInput ChartInputFor(const ChartRequest& request, const std::string& title,
                                           const readers::PriceHistory& history,
                                           const Analysis& analysis, std::string* warning);

// Whether a chart of this name is the page (.html, .htm) or SVG (.svg);
// false with a message for any other name.
bool ChartNameIsPage(const std::string& path, bool* page, std::string* error);

// False with a message for a name that is neither .svg nor .html/.htm. A
// history longer than kChartBarLimit without `last` gets a chart of its last
// kChartBarLimit bars and a warning saying how to choose.
bool RenderChartFor(const ChartRequest& request, const std::string& title,
                    const readers::PriceHistory& history, const Analysis& analysis,
                    std::string* content, std::string* warning, std::string* error);

}  // namespace strokeseg::cli

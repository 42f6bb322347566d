// The chart of one analysis: SVG, or for .html and .htm an HTML page.
#pragma once

#include <string>

#include "analysis.h"
#include "price_history.h"

namespace strokeseg::cli {

// False with a message for a name that is neither .svg nor .html/.htm.
bool RenderChartFor(const std::string& chartPath, const std::string& title,
                    const readers::PriceHistory& history, const Analysis& analysis,
                    std::string* content, std::string* error);

}  // namespace strokeseg::cli

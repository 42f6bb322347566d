// The <svg> element of a chart, shared by the SVG document and the HTML page.
#pragma once

#include <string>

#include "chart.h"
#include "chart_layout.h"

namespace strokeseg::chart {

std::string SvgElement(const ChartInput& input, const ChartLayout& layout);

}  // namespace strokeseg::chart

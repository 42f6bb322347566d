// The <svg> element of a chart, shared by the SVG document and the HTML page.
#pragma once

#include <string>

#include "chart.h"
#include "chart_layout.h"

std::string SvgElement(const ChartInput& input, const ChartLayout& layout);

#include "chart_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

#include "chart.h"
#include "result_formats.h"

namespace strokeseg::cli {

bool RenderChartFor(const std::string& chartPath, const std::string& title,
                    const readers::PriceHistory& history, const Analysis& analysis,
                    std::string* content, std::string* error) {
    std::string extension = std::filesystem::path(chartPath).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool page = extension == ".html" || extension == ".htm";
    if (!page && extension != ".svg") {
        *error = chartPath + ": a chart is written as .svg, .html or .htm";
        return false;
    }
    ChartInput input;
    input.title = title;
    const size_t bars = readers::BarCount(history);
    input.bars.reserve(bars);
    // Without a close column the chart draws each bar as its high-low line.
    const float noClose = std::numeric_limits<float>::quiet_NaN();
    for (size_t b = 0; b < bars; ++b) {
        input.bars.push_back({BarLabel(history, b), history.open[b], history.high[b],
                              history.low[b],
                              readers::HasClose(history) ? history.close[b] : noClose});
    }
    input.strokes = analysis.strokes;
    input.segments = analysis.segments;
    *content = page ? RenderChartHtml(input) : RenderChartSvg(input);
    return true;
}

}  // namespace strokeseg::cli

// Price charts of a strokes-and-segments analysis, as SVG or as a
// self-contained HTML page.
//
// The chart shows every bar as a candlestick (a high-low line when the bars
// are too dense for bodies), the stroke zigzag, the segment polyline, a price
// axis with round tick values, a date axis, a legend and the title. Colours:
//   up bar (close >= open)    #d7372f red
//   down bar (close < open)   #1b9e5a green
//   bar without open or close #8a8f98 grey (high-low line only)
//   stroke zigzag             #1f5fd6 blue, 1.6 px
//   segment polyline          #f08c00 orange, 2.8 px
//
// A bar is drawn when its high and low are finite and above 0; stroke marks
// and segment values count where they are finite and above 0. Texts from the
// input (title, labels) are escaped, and invalid UTF-8 or control characters
// in them are replaced, so the output is always well-formed.
#pragma once

#include <string>
#include <vector>

struct ChartBar {
    std::string label;  // "2004-08-19" or "2004-08-19 09:35"
    float open, high, low, close;
};

struct ChartInput {
    std::string title;
    std::vector<ChartBar> bars;
    // The output of the stroke function, one value per bar: an endpoint's
    // value at its bar, 0 elsewhere. Bars 0 and n-1 carry the third input's
    // values and are never drawn as endpoints.
    std::vector<float> strokes;
    // The output of the segment function: the polyline's value at every bar
    // from the first to the last segment extreme, 0 outside.
    std::vector<float> segments;
};

// A standalone SVG document.
std::string RenderChartSvg(const ChartInput& input);

// The same SVG inside a self-contained HTML page (no external resources) that
// shows a tooltip with the bar's date, prices, stroke mark and segment value
// under the pointer. "#bar=N" in the page's address shows bar N's tooltip.
std::string RenderChartHtml(const ChartInput& input);

// Price charts of a strokes-and-segments analysis: a standalone SVG for
// static reports, or one self-contained HTML page to work with (zoom, pan,
// crosshair, volume pane) that needs no network.
//
// Colours, the same in both:
//   up bar (close >= open)    #d7372f red      (green with CandleColours::GreenUp)
//   down bar (close < open)   #1b9e5a green    (red with CandleColours::GreenUp)
//   bar without open or close #8a8f98 grey (high-low line only)
//   stroke zigzag             #1f5fd6 blue
//   segment polyline          #f08c00 orange
//   stroke-level zone         blue band, segment-level zone orange band
//                             (translucent; an open one lighter, dashed edge)
// The terminal draws rising bars red and falling ones green; GreenUp is the
// convention of western screens.
//
// A bar is drawn when its high and low are finite and above 0; stroke marks,
// segment values and the values of the point lists count where they are
// finite and above 0. Texts from the input (title, labels) are escaped, and
// invalid UTF-8 or control characters in them are replaced, so the output is
// always well-formed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace strokeseg::chart {

struct ChartBar {
    std::string label;  // "2004-08-19" or "2004-08-19 09:35"
    float open, high, low, close;
    float volume = 0.0f;
    // Minutes since 1970-01-01 00:00 of the bar's local date and time (the
    // page's time axis shows them as they are, with no time zone).
    int64_t minute = 0;
};

enum class PointKind { Top, Bottom };

// A stroke endpoint or a segment extreme. A provisional one could still move
// or vanish when later bars come in: the page draws the line to it dashed.
struct ChartPoint {
    int32_t bar;  // index into ChartInput::bars
    PointKind kind;
    float value;
    bool provisional = false;
};

// Stroke endpoints and stroke-level zones, or segment extremes and
// segment-level zones.
enum class Level { Stroke, Segment };

// A pivot zone: the band from zd to zg where three or more consecutive
// strokes (or segments) overlap, from the bar of its first point to the bar
// of the last point of its last stroke. An open zone has no stroke that left
// the band yet: it is drawn on through the last bar.
struct ChartZone {
    Level level;
    int32_t firstBar, lastBar;  // indexes into ChartInput::bars
    float zd, zg;
    bool ended = false;
    bool provisional = false;
};

// A row of the as-of history, for its chart: a stroke endpoint or segment
// extreme that the results at bars appearedAt to disappearedAt - 1 held
// (disappearedAt -1: the result on all bars still holds it).
struct ChartKnownPoint {
    Level level;
    ChartPoint point;
    int32_t appearedAt, disappearedAt;
};

enum class CandleColours { RedUp, GreenUp };

struct ChartInput {
    std::string title;
    std::vector<ChartBar> bars;
    // The output of the stroke function, one value per bar: an endpoint's
    // value at its bar, 0 elsewhere. Bars 0 and n-1 carry the third input's
    // values and are never drawn as endpoints. The SVG draws this series.
    std::vector<float> strokes;
    // The output of the segment function: the polyline's value at every bar
    // from the first to the last segment extreme, 0 outside. The SVG draws
    // this series.
    std::vector<float> segments;
    // The same analysis as lists, oldest first, for the page: its lines,
    // markers and legend come from these.
    std::vector<ChartPoint> strokeEndpoints;
    std::vector<ChartPoint> segmentExtremes;
    // The segment extreme held back at the end, if any: the segment function
    // writes one only when the next opposite extreme confirms it. Both
    // renderers draw the segment line on from its last extreme to it and
    // from there to the last bar's close, dashed: the live leg.
    std::optional<ChartPoint> heldSegmentExtreme;
    // The pivot zones, stroke level first, each level in bar order. Both
    // the SVG and the page draw them under the candles.
    std::vector<ChartZone> zones;
    // The as-of history's rows, in the order of appearedAt (empty but for
    // the chart of `history`): each point still held gets a dotted line
    // from its bar to the bar at which it became known, and a square there;
    // each place where a vanished one stood a grey ring.
    std::vector<ChartKnownPoint> asOf;
    bool intraday = false;   // the labels and the page show times of day
    bool hasVolume = false;  // the page shows a volume pane
    CandleColours colours = CandleColours::RedUp;
    // A line under the title, e.g. which part of a longer history is shown.
    std::string note;
};

// A standalone SVG document with a viewBox, so that it scales. The lines
// run dashed from the last settled point of a list through its provisional
// ones.
std::string RenderChartSvg(const ChartInput& input);

// A self-contained HTML page built on the chart library that the tool
// carries: candles, stroke and segment lines with markers at the endpoints,
// volume, pivot zones, wheel zoom (out to the whole history) and drag pan
// over all bars (the latest in view at first, the whole history at a button's
// press), a crosshair whose legend shows the bar's date, prices, stroke and
// segment values and the band of the zone of each level in the precision of
// the prices. The bars travel as compact columns (see chart_data.h), a few
// bytes per bar.
std::string RenderChartHtml(const ChartInput& input);

}  // namespace strokeseg::chart

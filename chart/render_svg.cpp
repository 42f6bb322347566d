/*
 * Draws a chart as SVG text. RenderChartSvg lays the input out and passes both to SvgElement,
 * which lets the Append functions add their markup to one string in painting order, later parts
 * covering earlier ones. BarX and PriceY turn bar indices and prices into coordinates of the one
 * shared layout, so candles, lines, zones and axes line up. The two zigzags go through LineWriter,
 * which collects points bar by bar and splits them into a solid and a dashed polyline; its End
 * must follow the last Add, or the points gathered since the previous End are lost.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chart.h"
#include "chart_layout.h"
#include "chart_number.h"
#include "chart_style.h"
#include "chart_svg.h"
#include "chart_text.h"
#include "date_ticks.h"

namespace strokeseg::chart {

namespace {

std::string N(double value) { return FormatFixed(value, 2); }

// The leading space lets calls be chained straight after a tag name. The value goes in unescaped,
// so it must hold no quote or markup character; callers pass numbers, style constants and fixed
// class names, and put input text into element content through XmlEscape.
std::string Attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

size_t DrawableCount(const ChartInput& input) {
    return static_cast<size_t>(std::count_if(input.bars.begin(), input.bars.end(), IsDrawableBar));
}

// Swatches and names right-aligned above the plot.
struct LegendItem {
    const char* name;
    const char* colour;
    const char* lineWidth;  // null for a candle swatch
};
// Names and order are the same for every choice of colours; only the two candle entries change
// colour. LegendLeft counts on that when it measures with a fixed choice.
std::array<LegendItem, 4> LegendOf(CandleColours colours) {
    return {{{"up bar", UpColour(colours), nullptr},
             {"down bar", DownColour(colours), nullptr},
             {"strokes", kStrokeColour, kStrokeWidth},
             {"segments", kSegmentColour, kSegmentWidth}}};
}
// LegendLeft adds these distances up and AppendLegend steps by them; if the two differed, the last
// name would no longer end at the plot's right edge.
constexpr double kSwatch = 18.0, kAfterSwatch = 5.0, kBetweenItems = 16.0;

double LegendLeft(const ChartLayout& layout) {
    // Starting one gap below zero cancels the gap that the loop adds after the last item. Four
    // items have three gaps between them, so besides the names the legend takes 4 * (18 + 5) + 3 *
    // 16 = 140.
    double total = -kBetweenItems;
    for (const LegendItem& item : LegendOf(CandleColours::RedUp)) {
        total +=
            kSwatch + kAfterSwatch + EstimateTextWidth(item.name, kTextFontSize) + kBetweenItems;
    }
    return layout.plotLeft + layout.plotWidth - total;
}

// The title on the first line, the number of bars and their dates on the
// second, left of the legend; both shortened where they would not fit.
void AppendHeading(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    std::string summary;
    const size_t n = input.bars.size();
    // Reading front and back needs at least one bar. One bar gives "1 bar, A", three give "3 bars,
    // A to C".
    if (n == 0) {
        summary = "no bars";
    } else {
        summary = std::to_string(n) + (n == 1 ? " bar, " : " bars, ") + input.bars.front().label;
        if (n > 1) summary += " to " + input.bars.back().label;
    }
    *svg += "<g class=\"heading\">";
    *svg += "<text class=\"title\"" + Attr("x", N(layout.plotLeft)) + Attr("y", "26") +
            Attr("font-size", N(kTitleFontSize)) + " font-weight=\"bold\"" +
            Attr("fill", kTitleColour) + ">" +
            XmlEscape(ShortenToWidth(input.title, layout.width - 2 * layout.plotLeft,
                                     kTitleFontSize * kBoldWidening)) +
            "</text>";
    *svg += "<text class=\"summary\"" + Attr("x", N(layout.plotLeft)) + Attr("y", "46") +
            Attr("font-size", N(kTextFontSize)) + Attr("fill", kAxisTextColour) + ">" +
            XmlEscape(ShortenToWidth(summary, LegendLeft(layout) - layout.plotLeft - 16.0,
                                     kTextFontSize)) +
            "</text>";
    *svg += "</g>\n";
}

void AppendLegend(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    double x = LegendLeft(layout);
    // The baseline of the names. Both kinds of swatch are centred on y = 38: the line lies at 42 -
    // 4, the candle swatch reaches from 32 to 44.
    const double y = 42.0;
    *svg += "<g class=\"legend\"" + Attr("font-size", N(kTextFontSize)) +
            Attr("fill", kAxisTextColour) + ">";
    for (const LegendItem& item : LegendOf(input.colours)) {
        *svg += "<g class=\"legend-item\">";
        if (item.lineWidth) {
            *svg += "<line" + Attr("x1", N(x)) + Attr("y1", N(y - 4)) + Attr("x2", N(x + kSwatch)) +
                    Attr("y2", N(y - 4)) + Attr("stroke", item.colour) +
                    Attr("stroke-width", item.lineWidth) + "/>";
        } else {
            *svg += "<rect" + Attr("x", N(x + 5)) + Attr("y", N(y - 10)) + Attr("width", "8") +
                    Attr("height", "12") + Attr("fill", item.colour) + "/>";
        }
        x += kSwatch + kAfterSwatch;
        *svg += "<text" + Attr("x", N(x)) + Attr("y", N(y)) + ">" + item.name + "</text></g>";
        x += EstimateTextWidth(item.name, kTextFontSize) + kBetweenItems;
    }
    *svg += "</g>\n";
}

void AppendPriceAxis(const ChartLayout& layout, std::string* svg) {
    const double right = layout.plotLeft + layout.plotWidth;
    *svg += "<g class=\"price-axis\"" + Attr("font-size", N(kTextFontSize)) +
            Attr("fill", kAxisTextColour) + ">";
    for (size_t i = 0; i < layout.ticks.values.size(); ++i) {
        // The grid line runs 4 past the plot as a tick mark and the label starts 3 after its end;
        // a baseline 4 below the line roughly centres the text on it.
        const double y = PriceY(layout, layout.ticks.values[i]);
        *svg += "<line class=\"grid\"" + Attr("x1", N(layout.plotLeft)) + Attr("y1", N(y)) +
                Attr("x2", N(right + 4)) + Attr("y2", N(y)) + Attr("stroke", kGridColour) + "/>";
        *svg += "<text class=\"tick\"" + Attr("x", N(right + 7)) + Attr("y", N(y + 4)) + ">" +
                XmlEscape(layout.ticks.labels[i]) + "</text>";
    }
    *svg += "</g>\n";
}

void AppendDateAxis(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    // One label per bar, in bar order, so that the bar number of a chosen tick can go straight to
    // BarX.
    std::vector<std::string> labels;
    labels.reserve(static_cast<size_t>(layout.barCount));
    for (int32_t i = 0; i < layout.barCount; ++i)
        labels.push_back(input.bars[static_cast<size_t>(i)].label);
    DateAxisGeometry geometry;
    geometry.firstBarX = BarX(layout, 0);
    geometry.pitch = layout.pitch;
    geometry.minX = 2.0;
    geometry.maxX = layout.width - 2.0;
    geometry.fontSize = kTextFontSize;
    geometry.gap = kDateLabelGap;
    const double bottom = layout.plotTop + layout.plotHeight;
    *svg += "<g class=\"date-axis\"" + Attr("font-size", N(kTextFontSize)) +
            Attr("fill", kAxisTextColour) + " text-anchor=\"middle\">";
    for (const DateTick& tick : ChooseDateTicks(labels, geometry)) {
        // The grid line takes its x from the bar, the text from tick.textX, so the two need not
        // coincide.
        const double x = BarX(layout, tick.bar);
        *svg += "<line class=\"grid\"" + Attr("x1", N(x)) + Attr("y1", N(layout.plotTop)) +
                Attr("x2", N(x)) + Attr("y2", N(bottom + 4)) + Attr("stroke", kGridColour) + "/>";
        *svg += "<text class=\"tick\"" + Attr("x", N(tick.textX)) + Attr("y", N(bottom + 18)) +
                ">" + XmlEscape(tick.text) + "</text>";
    }
    *svg += "</g>\n";
}

// Decides the group, and with it the colour, of a candle. Plain is a bar whose open or close is
// not drawable, so that it has no direction; equal prices count as Up.
enum class CandleKind { Up, Down, Plain };

CandleKind KindOf(const ChartBar& bar) {
    if (!IsDrawablePrice(bar.open) || !IsDrawablePrice(bar.close)) return CandleKind::Plain;
    return bar.close >= bar.open ? CandleKind::Up : CandleKind::Down;
}

// One path per bar: the wick from the highest to the lowest price and, when
// there is room and both open and close are known, the body between them.
std::string CandlePath(const ChartBar& bar, int32_t index, const ChartLayout& layout) {
    const double x = BarX(layout, index);
    // Taking the larger and the smaller of the two keeps the wick running downwards even when high
    // and low arrive swapped.
    double top = std::max(bar.high, bar.low);
    double bottom = std::min(bar.high, bar.low);
    // A dense layout leaves the bodies out, yet a bar keeps the colour of its kind, which comes
    // from the enclosing group.
    const bool body = !layout.dense && KindOf(bar) != CandleKind::Plain;
    if (body) {
        // An open or close outside the high-low range stretches the wick to span the body: high
        // 10, low 9, open 8.5 and close 9.5 give a wick from 10 to 8.5.
        top = std::max({top, double{bar.open}, double{bar.close}});
        bottom = std::min({bottom, double{bar.open}, double{bar.close}});
    }
    std::string d = "M" + N(x) + " " + N(PriceY(layout, top)) + "V" + N(PriceY(layout, bottom));
    if (body) {
        const double bodyTop = PriceY(layout, std::max(bar.open, bar.close));
        // The lower price has the larger y, so the difference is not negative. Equal open and
        // close would give 0; the minimum of 1 keeps the body visible.
        const double bodyHeight =
            std::max(1.0, PriceY(layout, std::min(bar.open, bar.close)) - bodyTop);
        // Relative steps draw the rectangle from its top left corner: right, down, back left,
        // closed by Z. Width 6 and height 10 give h 6, v 10, h -6.
        d += "M" + N(x - layout.bodyWidth / 2) + " " + N(bodyTop) + "h" + N(layout.bodyWidth) +
             "v" + N(bodyHeight) + "h" + N(-layout.bodyWidth) + "Z";
    }
    return "<path class=\"candle\" d=\"" + d + "\"/>";
}

void AppendCandles(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    // Grouping by kind lets fill and stroke stand once per group instead of on each path.
    struct Group {
        CandleKind kind;
        const char* name;
        const char* colour;
    };
    const Group groups[] = {{CandleKind::Up, "up", UpColour(input.colours)},
                            {CandleKind::Down, "down", DownColour(input.colours)},
                            {CandleKind::Plain, "plain", kPlainColour}};
    *svg += "<g class=\"candles\" shape-rendering=\"crispEdges\" stroke-width=\"1\">\n";
    for (const Group& group : groups) {
        *svg += std::string("<g class=\"") + group.name + "\"" + Attr("fill", group.colour) +
                Attr("stroke", group.colour) + ">";
        // Each group passes over all the bars, and KindOf has one result per bar, so a drawable
        // bar lands in exactly one group. The index stays the bar's own, so a bar left out leaves
        // its place empty.
        for (int32_t i = 0; i < layout.barCount; ++i) {
            const ChartBar& bar = input.bars[static_cast<size_t>(i)];
            if (IsDrawableBar(bar) && KindOf(bar) == group.kind) *svg += CandlePath(bar, i, layout);
        }
        *svg += "</g>\n";
    }
    *svg += "</g>\n";
}

std::string Point(const ChartLayout& layout, int32_t bar, float value) {
    return N(BarX(layout, bar)) + "," + N(PriceY(layout, value));
}

enum class LineDash { Solid, Dashed };

// The points come as "x,y" pairs parted by spaces. The dash pattern and the class "provisional"
// hang on the same flag and cannot disagree.
std::string Polyline(const char* name, const char* colour, const char* width,
                     const std::string& points, LineDash dash) {
    const bool dashed = dash == LineDash::Dashed;
    return std::string("<polyline class=\"") + name + (dashed ? " provisional\"" : "\"") +
           Attr("points", points) + " fill=\"none\"" + Attr("stroke", colour) +
           Attr("stroke-width", width) + (dashed ? " stroke-dasharray=\"6 4\"" : "") +
           " stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
}

// The bar from which a line through the points is dashed: the last settled
// point before the first provisional one (or that one, when it is the
// first); INT32_MAX when nothing is provisional.
int32_t DashedFrom(const std::vector<ChartPoint>& points) {
    // This lies past the bars of a chart, so LineWriter then puts every point into the solid part.
    int32_t from = INT32_MAX;
    // Walking backwards lets an earlier provisional point overwrite the result of a later one. In
    // this direction p + 1 is the point before p. Points on bars 3, 7, 12 and 20 with the last two
    // provisional give first 12, then 7.
    for (auto p = points.rbegin(); p != points.rend(); ++p) {
        if (p->provisional) {
            from = p + 1 == points.rend() ? p->bar : (p + 1)->bar;
        }
    }
    return from;
}

// One line through (bar, value) pairs, solid up to the bar `dashedFrom` and
// dashed from there on; the point at that bar belongs to both.
class LineWriter {
  public:
    // The names, the layout and the output string are kept by pointer or reference, so they must
    // outlive the writer.
    LineWriter(const char* name, const char* colour, const char* width, int32_t dashedFrom,
               const ChartLayout& layout, std::string* svg)
        : name_(name),
          colour_(colour),
          width_(width),
          dashedFrom_(dashedFrom),
          layout_(layout),
          svg_(svg) {}

    // Points are joined in the order of the calls, so they must come in rising bar order.
    void Add(int32_t bar, float value) {
        const std::string point = Point(layout_, bar, value);
        // With dashedFrom_ at 7, points on bars 3, 7 and 12 give a solid part through 3 and 7 and
        // a dashed part through 7 and 12; the shared point leaves no gap between them.
        if (bar <= dashedFrom_) Append(&solid_, &solidPoints_, point);
        if (bar >= dashedFrom_) Append(&dashed_, &dashedPoints_, point);
    }
    // Ends the line; the next Add starts another.
    // A lone solid point where the dashed part begins is drawn by that part.
    void End() {
        // Two solid points beside a dashed part pass as 2 > 1, a single one does not. Without
        // points neither test holds, so calling End again draws nothing.
        if (solidPoints_ > (dashedPoints_ > 0 ? 1 : 0)) {
            *svg_ += Polyline(name_, colour_, width_, solid_, LineDash::Solid);
        }
        if (dashedPoints_ > 0) *svg_ += Polyline(name_, colour_, width_, dashed_, LineDash::Dashed);
        solid_.clear();
        dashed_.clear();
        solidPoints_ = dashedPoints_ = 0;
    }

  private:
    static void Append(std::string* points, int* count, const std::string& point) {
        if (!points->empty()) *points += ' ';
        *points += point;
        ++*count;
    }
    const char *name_, *colour_, *width_;
    int32_t dashedFrom_;
    const ChartLayout& layout_;
    std::string* svg_;
    std::string solid_, dashed_;
    int solidPoints_ = 0, dashedPoints_ = 0;
};

// The zigzag through the endpoints on bars 1 to n-2; the first and the last
// bar hold the third input's values, which are no endpoints.
void AppendStrokes(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    LineWriter line("strokes", kStrokeColour, kStrokeWidth, DashedFrom(input.strokeEndpoints),
                    layout, svg);
    // With fewer than two bars this is 0 and the loop does not run. Ten bars give 9, so at most
    // bars 1 to 8 are read.
    const size_t last = layout.barCount >= 2 ? static_cast<size_t>(layout.barCount) - 1 : 0;
    const size_t end = std::min(input.strokes.size(), last);
    for (size_t i = 1; i < end; ++i) {
        // A bar without a drawable value is skipped without calling End, so the line runs straight
        // on to the next endpoint.
        if (IsDrawablePrice(input.strokes[i])) line.Add(static_cast<int32_t>(i), input.strokes[i]);
    }
    line.End();
}

// One polyline per run of bars with segment values (a well-formed series has
// a single run).
void AppendSegments(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    LineWriter line("segments", kSegmentColour, kSegmentWidth, DashedFrom(input.segmentExtremes),
                    layout, svg);
    const auto end = std::min<size_t>(input.segments.size(), static_cast<size_t>(layout.barCount));
    for (size_t i = 0; i < end; ++i) {
        if (IsDrawablePrice(input.segments[i])) {
            line.Add(static_cast<int32_t>(i), input.segments[i]);
        } else {
            // Unlike in AppendStrokes, a missing value breaks the line. In a longer gap the calls
            // after the first find no points and write nothing.
            line.End();
        }
    }
    line.End();
}

// The zones as bands under the candles; those off the chart or without a
// drawable band are left out.
void AppendZones(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    *svg += "<g class=\"zones\">";
    for (const ChartZone& zone : input.zones) {
        if (!IsDrawableZone(zone, static_cast<size_t>(layout.barCount))) continue;
        // An open zone goes on through the last bar.
        const int32_t end = zone.ended ? zone.lastBar : layout.barCount - 1;
        // The light fill marks open and provisional zones alike, the dashed edge below only open
        // ones; an ended but provisional zone is thus light with a solid edge.
        const bool light = !zone.ended || zone.provisional;
        // The price zg gives the top edge and zd the bottom one; the height is the difference of
        // their y values, so zg must not be the lower price.
        const double left = BarX(layout, zone.firstBar), top = PriceY(layout, zone.zg);
        std::string name = zone.level == Level::Stroke ? "zone stroke-zone" : "zone segment-zone";
        if (!zone.ended) name += " open";
        if (zone.provisional) name += " provisional";
        *svg += "<rect" + Attr("class", name) + Attr("x", N(left)) + Attr("y", N(top)) +
                Attr("width", N(BarX(layout, end) - left)) +
                Attr("height", N(PriceY(layout, zone.zd) - top)) +
                Attr("fill", ZoneColour(zone.level)) +
                Attr("fill-opacity", light ? kLightZoneFillOpacity : kZoneFillOpacity) +
                Attr("stroke", ZoneColour(zone.level)) + Attr("stroke-opacity", kZoneEdgeOpacity) +
                " stroke-width=\"1\"" + (zone.ended ? "" : " stroke-dasharray=\"4 3\"") + "/>";
    }
    *svg += "</g>\n";
}

// The line's provisional continuation past its last extreme, dashed.
void AppendSegmentTail(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    const std::vector<ChartPoint> tail = SegmentTail(input);
    if (tail.empty()) return;
    std::string points;
    for (const ChartPoint& point : tail) {
        if (!points.empty()) points += ' ';
        points += Point(layout, point.bar, point.value);
    }
    *svg += Polyline("segment-tail", kSegmentColour, kSegmentWidth, points, LineDash::Dashed);
}

// The chart of an as-of history: when each point became known, and where
// the vanished ones stood.
void AppendAsOf(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    if (input.asOf.empty()) return;
    // Entry i describes row i of input.asOf. Rows with a role other than Known or Vanished draw
    // nothing.
    const std::vector<AsOfRole> roles = AsOfRoles(input);
    *svg += "<g class=\"as-of\" stroke-width=\"1\">";
    for (size_t i = 0; i < roles.size(); ++i) {
        const ChartKnownPoint& row = input.asOf[i];
        const double x = BarX(layout, row.point.bar), y = PriceY(layout, row.point.value);
        if (roles[i] == AsOfRole::Known) {
            // A dotted line runs at the point's price from its own bar to the bar where it
            // appeared, and ends in a 5 by 5 square centred there. A point on bar 10 that appeared
            // at bar 14 has its square at bar 14.
            const double known = BarX(layout, row.appearedAt);
            const char* colour = ZoneColour(row.level);
            *svg += "<line class=\"known-after\"" + Attr("x1", N(x)) + Attr("y1", N(y)) +
                    Attr("x2", N(known)) + Attr("y2", N(y)) + Attr("stroke", colour) +
                    " stroke-dasharray=\"1 2\"/><rect class=\"known\"" + Attr("x", N(known - 2.5)) +
                    Attr("y", N(y - 2.5)) + " width=\"5\" height=\"5\"" + Attr("fill", colour) +
                    "/>";
        } else if (roles[i] == AsOfRole::Vanished) {
            *svg += "<circle class=\"vanished\"" + Attr("cx", N(x)) + Attr("cy", N(y)) +
                    " r=\"3\" fill=\"none\"" + Attr("stroke", kPlainColour) + "/>";
        }
    }
    *svg += "</g>\n";
}

void AppendNoDataNote(const ChartInput& input, const ChartLayout& layout, std::string* svg) {
    const char* note = input.bars.empty() ? "No bars to draw" : "No prices to draw";
    *svg += "<text class=\"no-data\"" + Attr("x", N(layout.plotLeft + layout.plotWidth / 2)) +
            Attr("y", N(layout.plotTop + layout.plotHeight / 2)) + " text-anchor=\"middle\"" +
            Attr("font-size", N(kTitleFontSize)) + Attr("fill", kAxisTextColour) + ">" + note +
            "</text>\n";
}

}  // namespace

std::string SvgElement(const ChartInput& input, const ChartLayout& layout) {
    std::string svg;
    svg.reserve(4096 + input.bars.size() * 120);
    const std::string width = N(layout.width), height = N(layout.height);
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\"" + Attr("width", width) +
           Attr("height", height) + Attr("viewBox", "0 0 " + width + " " + height) +
           Attr("font-family", kFontFamily) + ">\n";
    svg += "<title>" + XmlEscape(input.title) + "</title>\n";
    svg += "<rect class=\"background\"" + Attr("width", width) + Attr("height", height) +
           Attr("fill", kBackgroundColour) + "/>\n";
    AppendHeading(input, layout, &svg);
    AppendLegend(input, layout, &svg);
    // This must come before the axes, since its fill would cover their grid lines.
    svg += "<rect class=\"plot-area\"" + Attr("x", N(layout.plotLeft)) +
           Attr("y", N(layout.plotTop)) + Attr("width", N(layout.plotWidth)) +
           Attr("height", N(layout.plotHeight)) + Attr("fill", kPlotColour) +
           Attr("stroke", kFrameColour) + "/>\n";
    AppendPriceAxis(layout, &svg);
    AppendDateAxis(input, layout, &svg);
    // The order of calls decides what lies on top: zones under candles, candles under the lines,
    // as-of marks over all of them.
    if (layout.hasPrices) {
        AppendZones(input, layout, &svg);
        AppendCandles(input, layout, &svg);
        AppendStrokes(input, layout, &svg);
        AppendSegments(input, layout, &svg);
        AppendSegmentTail(input, layout, &svg);
        AppendAsOf(input, layout, &svg);
    }
    // This counts the bars themselves, so the note appears whenever no candle could be drawn; the
    // frame and axes stay.
    if (DrawableCount(input) == 0) AppendNoDataNote(input, layout, &svg);
    svg += "</svg>";
    return svg;
}

// An XML declaration may stand only at the very start of a document, so it is added here and
// SvgElement returns an element that can be placed inside other markup.
std::string RenderChartSvg(const ChartInput& input) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + SvgElement(input, LayoutChart(input)) +
           "\n";
}

}  // namespace strokeseg::chart

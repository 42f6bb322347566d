// Where everything of a chart goes: the size of the picture, the plot area,
// the bar pitch and the price scale.
#pragma once

#include <cstdint>
#include <vector>

#include "chart.h"
#include "price_ticks.h"

namespace strokeseg::chart {

// A price the chart can place: finite and above 0 (the terminal's files hold
// 0 for a missing price).
bool IsDrawablePrice(float value);

// A bar is drawn when its high and low are drawable.
bool IsDrawableBar(const ChartBar& bar);

// Where the segment line goes on past its last listed extreme, all of it
// provisional: from that extreme (the first point) to the held extreme when
// it lies after it, then to the last bar at its close when that is drawable
// and further on. Empty when the line goes nowhere further.
std::vector<ChartPoint> SegmentTail(const ChartInput& input);

// A zone is drawn when its bars are on the chart, in order, and its band
// has drawable prices and a positive width.
bool IsDrawableZone(const ChartZone& zone, size_t barCount);

// How the chart of an as-of history shows each of its rows.
enum class AsOfRole {
    Known,     // still held: a dotted line from its bar to appearedAt, a square there
    Vanished,  // a ring where it stood (once for each place not held at the end)
    Repeat,    // vanished where a ring or a held point is drawn already
    Off,       // off the chart or without a drawable value
};
std::vector<AsOfRole> AsOfRoles(const ChartInput& input);

struct ChartLayout {
    double width = 0.0, height = 0.0;
    double plotLeft = 0.0, plotTop = 0.0, plotWidth = 0.0, plotHeight = 0.0;
    int32_t barCount = 0;
    double pitch = 0.0;                      // horizontal distance between neighbouring bars
    bool dense = false;                      // bars drawn as high-low lines without bodies
    double bodyWidth = 0.0;                  // candle body width when not dense
    bool hasPrices = false;                  // some bar or line value is drawable
    double priceLow = 0.0, priceHigh = 1.0;  // the price range of the plot's height
    PriceTicks ticks;
};

ChartLayout LayoutChart(const ChartInput& input);

// Centre of a bar.
double BarX(const ChartLayout& layout, int32_t bar);

// Vertical position of a price (higher prices further up).
double PriceY(const ChartLayout& layout, double price);

// Fonts and spacing shared by the pieces of the picture.
constexpr double kTitleFontSize = 16.0;
constexpr double kTextFontSize = 11.0;
constexpr double kDateLabelGap = 14.0;
constexpr double kBoldWidening = 1.1;  // bold text is about this much wider

}  // namespace strokeseg::chart

/*
 * Turns a chart's input into geometry. LayoutChart sizes the plot from the number of bars, takes
 * the price range from PriceRange, pads it and picks the price ticks; BarX and PriceY then convert
 * bar numbers and prices into coordinates from that finished layout. SegmentTail also feeds
 * PriceRange, so the provisional end of the segment line fits the scale. AsOfRoles is separate
 * from the scale and only classifies history rows. No state is kept between calls.
 */
#include "chart_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

namespace strokeseg::chart {

namespace {

constexpr double kMarginLeft = 16.0;
constexpr double kMarginRight = 76.0;   // room for the price labels
constexpr double kMarginTop = 64.0;     // title, summary and legend
constexpr double kMarginBottom = 40.0;  // date labels
constexpr double kPlotHeight = 460.0;
// The plot grows with the bars up to a width that still fits a wide screen;
// beyond that the bars get thinner instead.
constexpr double kPreferredPitch = 6.0;
constexpr double kMinPlotWidth = 720.0;
// Reached at 300 bars; past 600 bars the pitch drops below kMinCandlePitch.
constexpr double kMaxPlotWidth = 1800.0;
// Below this pitch there is no room for a body beside the wick.
constexpr double kMinCandlePitch = 3.0;
constexpr int kWantedPriceTicks = 8;

// low and high mean nothing until any is true.
struct Range {
    bool any = false;
    double low = 0.0, high = 0.0;
    void Add(float value) {
        if (!IsDrawablePrice(value)) return;
        const double v = value;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
};

// Zones and as-of values do not widen the range.
Range PriceRange(const ChartInput& input) {
    Range range;
    for (const ChartBar& bar : input.bars) {
        if (!IsDrawableBar(bar)) continue;
        range.Add(bar.high);
        range.Add(bar.low);
        range.Add(bar.open);
        range.Add(bar.close);
    }
    const size_t n = input.bars.size();
    // Strokes on the first and last bar are left out, segments count on every bar. Writing i + 1 <
    // n keeps the unsigned bound from wrapping when there are no bars.
    for (size_t i = 1; i + 1 < n && i < input.strokes.size(); ++i) range.Add(input.strokes[i]);
    for (size_t i = 0; i < n && i < input.segments.size(); ++i) range.Add(input.segments[i]);
    for (const ChartPoint& point : SegmentTail(input)) range.Add(point.value);
    return range;
}

}  // namespace

bool IsDrawablePrice(float value) { return std::isfinite(value) && value > 0.0f; }

// Open and close are not tested, so code that needs them must check them itself.
bool IsDrawableBar(const ChartBar& bar) {
    return IsDrawablePrice(bar.high) && IsDrawablePrice(bar.low);
}

// The order of the tests matters: lastBar is known not to be negative before it is cast to
// unsigned.
bool IsDrawableZone(const ChartZone& zone, size_t barCount) {
    return zone.firstBar >= 0 && zone.firstBar <= zone.lastBar &&
           static_cast<size_t>(zone.lastBar) < barCount && IsDrawablePrice(zone.zd) &&
           IsDrawablePrice(zone.zg) && zone.zd < zone.zg;
}

// Two passes, so that held rows claim their places before any vanished row is judged, whatever the
// order of the input. Roles keep the input's indices.
std::vector<AsOfRole> AsOfRoles(const ChartInput& input) {
    const size_t n = input.bars.size();
    // A place: level, bar, kind and the value's bits.
    const auto placeOf = [](const ChartKnownPoint& row) {
        uint32_t bits = 0;
        std::memcpy(&bits, &row.point.value, sizeof bits);
        return std::make_tuple(row.level, row.point.bar, row.point.kind, bits);
    };
    // decltype does not evaluate its operand, so front() is harmless on an empty history.
    std::set<decltype(placeOf(input.asOf.front()))> drawn;
    std::vector<AsOfRole> roles(input.asOf.size(), AsOfRole::Off);
    const auto onChart = [n](const ChartKnownPoint& row) {
        return row.point.bar >= 0 && static_cast<size_t>(row.point.bar) < n &&
               row.appearedAt >= row.point.bar && static_cast<size_t>(row.appearedAt) < n &&
               IsDrawablePrice(row.point.value);
    };
    for (size_t i = 0; i < roles.size(); ++i) {
        const ChartKnownPoint& row = input.asOf[i];
        if (onChart(row) && row.disappearedAt < 0) {
            roles[i] = AsOfRole::Known;
            drawn.insert(placeOf(row));
        }
    }
    for (size_t i = 0; i < roles.size(); ++i) {
        const ChartKnownPoint& row = input.asOf[i];
        if (!onChart(row) || row.disappearedAt < 0) continue;
        // insert reports true only for a new place: two vanished rows at one place become Vanished
        // and Repeat, or both Repeat if a held row stands there.
        roles[i] = drawn.insert(placeOf(row)).second ? AsOfRole::Vanished : AsOfRole::Repeat;
    }
    return roles;
}

std::vector<ChartPoint> SegmentTail(const ChartInput& input) {
    std::vector<ChartPoint> tail;
    const auto n = static_cast<int32_t>(std::min<size_t>(input.bars.size(), INT32_MAX));
    const auto onChart = [n](const ChartPoint& point) {
        return point.bar >= 0 && point.bar < n && IsDrawablePrice(point.value);
    };
    const ChartPoint* last = nullptr;
    for (auto p = input.segmentExtremes.rbegin(); p != input.segmentExtremes.rend(); ++p) {
        if (onChart(*p)) {
            last = &*p;
            break;
        }
    }
    if (last != nullptr) tail.push_back(*last);
    const ChartPoint* held = input.heldSegmentExtreme ? &*input.heldSegmentExtreme : nullptr;
    if (held != nullptr && onChart(*held) && (last == nullptr || held->bar > last->bar)) {
        tail.push_back(*held);
        tail.back().provisional = true;
    }
    if (tail.empty()) return tail;
    // This reference may dangle once push_back grows the vector, so end is read only before that.
    const ChartPoint& end = tail.back();
    // A tail that is not empty has a point on the chart, so n is at least 1 here.
    const ChartBar& current = input.bars[static_cast<size_t>(n - 1)];
    if (end.bar < n - 1 && IsDrawableBar(current) && IsDrawablePrice(current.close)) {
        // The leg runs towards the opposite kind of extreme.
        const PointKind kind = end.kind == PointKind::Top ? PointKind::Bottom : PointKind::Top;
        tail.push_back(ChartPoint{n - 1, kind, current.close, true});
    }
    // A single point makes no line, as when the last extreme is already on the last bar.
    if (tail.size() < 2) tail.clear();
    return tail;
}

ChartLayout LayoutChart(const ChartInput& input) {
    ChartLayout layout;
    layout.barCount = static_cast<int32_t>(std::min<size_t>(input.bars.size(), INT32_MAX));
    // At least 1, so that the pitch is finite without bars.
    const double bars = std::max<double>(layout.barCount, 1.0);
    // 100 bars want 600 and get 720, a pitch of 7.2; 1000 bars are held to 1800, a pitch of 1.8,
    // which is dense.
    layout.plotWidth = std::clamp(bars * kPreferredPitch, kMinPlotWidth, kMaxPlotWidth);
    layout.plotHeight = kPlotHeight;
    layout.plotLeft = kMarginLeft;
    layout.plotTop = kMarginTop;
    layout.width = kMarginLeft + layout.plotWidth + kMarginRight;
    layout.height = kMarginTop + layout.plotHeight + kMarginBottom;
    layout.pitch = layout.plotWidth / bars;
    layout.dense = layout.pitch < kMinCandlePitch;
    layout.bodyWidth = std::max(1.0, std::floor(layout.pitch * 0.7));

    const Range range = PriceRange(input);
    layout.hasPrices = range.any;
    // Without prices the default range of 0 to 1 stays, and there are no ticks.
    if (range.any) {
        double span = range.high - range.low;
        if (!(span > 0.0)) span = range.high * 0.04;  // one price: show a band around it
        // Prices from 1 to 101 give -4 to 106, so the lower end can be negative. A single price of
        // 50 gets a span of 2 and runs from 49.9 to 50.1.
        layout.priceLow = range.low - span * 0.05;
        layout.priceHigh = range.high + span * 0.05;
        // PriceY divides by the difference of these two, so an empty or infinite range is
        // replaced.
        if (!(layout.priceLow < layout.priceHigh) || !std::isfinite(layout.priceHigh)) {
            layout.priceLow = range.low;
            layout.priceHigh = range.high + 1.0;
        }
        layout.ticks = ChooseRoundTicks(layout.priceLow, layout.priceHigh, kWantedPriceTicks);
    }
    return layout;
}

// The half pitch centres the bar in its slot: at a pitch of 6, bar 0 lies at 19.
double BarX(const ChartLayout& layout, int32_t bar) {
    return layout.plotLeft + (bar + 0.5) * layout.pitch;
}

// Coordinates grow downwards, hence 1 - fraction: priceHigh lands at 64, priceLow at 524. Prices
// outside the range are not clamped and fall outside the plot.
double PriceY(const ChartLayout& layout, double price) {
    const double fraction = (price - layout.priceLow) / (layout.priceHigh - layout.priceLow);
    return layout.plotTop + layout.plotHeight * (1.0 - fraction);
}

}  // namespace strokeseg::chart

// What the chart draws over the bars besides the two lines: pivot zones as
// bands, and the segment line's provisional continuation past its last
// extreme (the held extreme and the live leg), in the SVG and in the page's
// data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chart.h"
#include "chart_checks.h"
#include "chart_layout.h"
#include "chart_style.h"
#include "page_checks.h"
#include "sample_charts.h"

namespace strokeseg::chart {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kPixel = 0.011;  // coordinates are written with two decimals

std::vector<const XmlElement*> Zones(const XmlElement& svg) {
    return FindByName(svg, "rect", "zone");
}

// A settled stroke-level zone from bar 1 to bar 6 between bar 2's low (11)
// and bar 4's high (12.5), and an open, provisional segment-level zone from
// bar 3 between bar 5's low (9) and bar 7's high (10.5).
ChartInput ZoneFixture() {
    ChartInput input = TenBarFixture();
    input.zones = {{Level::Stroke, 1, 6, 11.0f, 12.5f, true, false},
                   {Level::Segment, 3, 7, 9.0f, 10.5f, false, true}};
    return input;
}

TEST(ChartZones, BandsSpanTheirBarsBetweenTheirPricesUnderTheCandles) {
    const XmlDocument document = ParseOrFail(RenderChartSvg(ZoneFixture()));
    const XmlElement& svg = document.root;
    const std::vector<Wick> wicks = Wicks(svg);
    ASSERT_EQ(wicks.size(), 10u);
    const auto zones = Zones(svg);
    ASSERT_EQ(zones.size(), 2u);
    const auto number = [](const XmlElement* e, const char* name) {
        return std::stod(e->Attribute(name));
    };
    struct Expected {
        const char* level;
        size_t firstBar, endBar;  // the open one runs to the last bar
        double top, bottom;
        bool dashed;
    };
    const Expected expected[] = {{"stroke-zone", 1, 6, wicks[4].top, wicks[2].bottom, false},
                                 {"segment-zone", 3, 9, wicks[7].top, wicks[5].bottom, true}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].level);
        const XmlElement* zone = zones[i];
        EXPECT_TRUE(zone->HasClass(expected[i].level));
        EXPECT_NEAR(number(zone, "x"), wicks[expected[i].firstBar].x, kPixel);
        EXPECT_NEAR(number(zone, "x") + number(zone, "width"), wicks[expected[i].endBar].x,
                    2 * kPixel);
        EXPECT_NEAR(number(zone, "y"), expected[i].top, kPixel);
        EXPECT_NEAR(number(zone, "y") + number(zone, "height"), expected[i].bottom, 2 * kPixel);
        EXPECT_EQ(zone->Attribute("stroke-dasharray").empty(), !expected[i].dashed);
    }
    // The levels in their lines' colours; the open one lighter.
    EXPECT_EQ(zones[0]->Attribute("fill"),
              FindByName(svg, "polyline", "strokes").at(0)->Attribute("stroke"));
    EXPECT_EQ(zones[1]->Attribute("fill"),
              FindByName(svg, "polyline", "segments").at(0)->Attribute("stroke"));
    EXPECT_LT(std::stod(zones[1]->Attribute("fill-opacity")),
              std::stod(zones[0]->Attribute("fill-opacity")));
    EXPECT_TRUE(zones[1]->HasClass("open"));
    EXPECT_TRUE(zones[1]->HasClass("provisional"));
    // Drawn first, so that the candles and lines stay on top.
    size_t zonesAt = SIZE_MAX, candlesAt = SIZE_MAX;
    for (size_t i = 0; i < svg.children.size(); ++i) {
        if (svg.children[i].HasClass("zones")) zonesAt = i;
        if (svg.children[i].HasClass("candles")) candlesAt = i;
    }
    EXPECT_LT(zonesAt, candlesAt);
}

TEST(ChartZones, ThePageCarriesTheBandsInTicksWithTheirFlags) {
    const nlohmann::json data = PageData(RenderChartHtml(ZoneFixture()));
    const auto& zones = data["zones"];
    // A digit each: 1 segment level, + 2 ended, + 4 provisional.
    EXPECT_EQ(zones["flags"], "25");
    EXPECT_EQ(DecodeDeltaColumn(zones["first"], 2), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(DecodeDeltaColumn(zones["last"], 2), (std::vector<int64_t>{6, 7}));
    EXPECT_EQ(DecodeDeltaColumn(zones["zd"], 2), (std::vector<int64_t>{110, 90}));
    EXPECT_EQ(DecodeDeltaColumn(zones["zg"], 2), (std::vector<int64_t>{125, 105}));
}

// A zone that cannot be placed is left out of both, and the rest of the
// chart is drawn as without it.
TEST(ChartZones, ZonesOffTheChartOrWithoutABandAreLeftOut) {
    const ChartZone unplaceable[] = {
        {Level::Stroke, -1, 4, 11, 12},       {Level::Stroke, 4, 10, 11, 12, true},
        {Level::Stroke, 5, 4, 11, 12, true},  {Level::Segment, 1, 4, kNaN, 12, true},
        {Level::Segment, 1, 4, 12, 12, true}, {Level::Segment, 1, 4, 12, 11, true},
        {Level::Stroke, 1, 4, 0, 12, true},   {Level::Stroke, 1, 4, 11, INFINITY, true}};
    const std::string plain = RenderChartSvg(TenBarFixture());
    for (const ChartZone& zone : unplaceable) {
        SCOPED_TRACE(std::to_string(zone.firstBar) + ".." + std::to_string(zone.lastBar) + " " +
                     std::to_string(zone.zd) + ".." + std::to_string(zone.zg));
        ChartInput input = TenBarFixture();
        input.zones = {zone};
        const std::string svg = RenderChartSvg(input);
        const XmlDocument document = ParseOrFail(svg);
        EXPECT_TRUE(Zones(document.root).empty());
        EXPECT_TRUE(AllNumbersFinite(document.root));
        EXPECT_EQ(Wicks(document.root).size(), 10u);
        EXPECT_EQ(PageData(RenderChartHtml(input))["zones"]["flags"], "");
    }
}

// The segment line goes on past its last extreme: to the extreme held back
// at the end when it lies further on, then to the last bar's close.
TEST(SegmentTail, RunsFromTheLastExtremeThroughTheHeldOneToTheLastClose) {
    const ChartPoint top{2, PointKind::Top, 14}, bottom{6, PointKind::Bottom, 8};
    const ChartPoint live{9, PointKind::Top, 12.5f, true};  // bar 9 closes at 12.5
    struct Case {
        const char* name;
        std::vector<ChartPoint> extremes;
        std::optional<ChartPoint> held;
        float lastClose;
        std::vector<ChartPoint> tail;
    };
    const Case cases[] = {
        {"no segment at all", {}, std::nullopt, 12.5f, {}},
        {"the live leg alone",
         {top},
         std::nullopt,
         12.5f,
         {top, {9, PointKind::Bottom, 12.5f, true}}},
        {"through the held extreme",
         {top},
         bottom,
         12.5f,
         {top, {6, PointKind::Bottom, 8, true}, live}},
        {"a held extreme without a written one",
         {},
         bottom,
         12.5f,
         {{6, PointKind::Bottom, 8, true}, live}},
        {"a held extreme before the last is stale", {top, bottom}, top, 12.5f, {bottom, live}},
        {"no close at the last bar", {top}, bottom, kNaN, {top, {6, PointKind::Bottom, 8, true}}},
        {"the line already at the last bar",
         {top, {9, PointKind::Bottom, 11}},
         std::nullopt,
         12.5f,
         {}},
        {"a held extreme off the chart",
         {top},
         ChartPoint{10, PointKind::Bottom, 8},
         12.5f,
         {top, {9, PointKind::Bottom, 12.5f, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartInput input = TenBarFixture();
        input.segmentExtremes = c.extremes;
        input.heldSegmentExtreme = c.held;
        input.bars[9].close = c.lastClose;
        const std::vector<ChartPoint> tail = SegmentTail(input);
        ASSERT_EQ(tail.size(), c.tail.size());
        for (size_t i = 0; i < tail.size(); ++i) {
            EXPECT_EQ(tail[i].bar, c.tail[i].bar) << i;
            EXPECT_EQ(tail[i].kind, c.tail[i].kind) << i;
            EXPECT_EQ(tail[i].value, c.tail[i].value) << i;
            EXPECT_EQ(tail[i].provisional, c.tail[i].provisional) << i;
        }
        // The SVG draws it dashed through those points, the page gets them.
        const XmlDocument document = ParseOrFail(RenderChartSvg(input));
        const auto lines = FindByName(document.root, "polyline", "segment-tail");
        ASSERT_EQ(lines.size(), tail.empty() ? 0u : 1u);
        if (!tail.empty()) {
            EXPECT_EQ(lines[0]->Attribute("stroke-dasharray"), "6 4");
            const std::vector<Wick> wicks = Wicks(document.root);
            const auto points = PolylinePoints(document.root, "segment-tail").at(0);
            ASSERT_EQ(points.size(), tail.size());
            for (size_t i = 0; i < tail.size(); ++i) {
                EXPECT_NEAR(points[i].x, wicks[static_cast<size_t>(tail[i].bar)].x, kPixel);
            }
        }
        const nlohmann::json data = PageData(RenderChartHtml(input));
        EXPECT_EQ(data["segmentTail"]["flags"].get<std::string>().size(), tail.size());
    }
}

// The bundled Google history ends seven months after its last written
// segment extreme: the chart shows the top held back since and the leg from
// it to the last bar.
TEST(SegmentTail, TheGoogleHistoryShowsItsHeldTopAndTheLiveLeg) {
    const ChartInput input =
        SampleFileChart(DataFile("goog_daily_2004-08-19_2008-10-14.csv"), SIZE_MAX);
    ASSERT_TRUE(input.heldSegmentExtreme.has_value());
    EXPECT_EQ(input.heldSegmentExtreme->kind, PointKind::Top);
    const auto n = static_cast<int32_t>(input.bars.size());
    EXPECT_GT(n - input.segmentExtremes.back().bar, 120);  // about seven months of bars
    const std::vector<ChartPoint> tail = SegmentTail(input);
    ASSERT_EQ(tail.size(), 3u);
    EXPECT_EQ(tail[0].bar, input.segmentExtremes.back().bar);
    EXPECT_EQ(tail[1].bar, input.heldSegmentExtreme->bar);
    // The held top is a stroke endpoint, at its value.
    bool endpoint = false;
    for (const ChartPoint& p : input.strokeEndpoints) {
        endpoint = endpoint || (p.bar == tail[1].bar && p.value == tail[1].value);
    }
    EXPECT_TRUE(endpoint);
    EXPECT_EQ(tail[2].bar, n - 1);
    EXPECT_EQ(tail[2].value, input.bars.back().close);
}

// The chart of an as-of history: a point still held is drawn once, with the
// bar at which it became known; a vanished one leaves a ring where it stood,
// once for each place, and none where the point stands at the end anyway.
TEST(AsOfChart, HeldPointsAndEachPlaceOfAVanishedOneAreDrawnOnce) {
    ChartInput input = TenBarFixture();
    const ChartPoint top{2, PointKind::Top, 14}, bottom{6, PointKind::Bottom, 8};
    const ChartPoint early{5, PointKind::Bottom, 9};
    input.asOf = {
        {Level::Stroke, top, 4, -1},     // held since bar 4
        {Level::Stroke, early, 6, 7},    // stood at bar 5, moved on at bar 7
        {Level::Stroke, early, 8, 9},    // came back and went again: the same place
        {Level::Stroke, bottom, 7, 8},   // vanished, but held again below
        {Level::Stroke, bottom, 9, -1},  //
        {Level::Segment, early, 6, 7},   // the same place at the other level
        {Level::Stroke, {4, PointKind::Top, kNaN}, 5, 6},  // no value to draw
        {Level::Stroke, {8, PointKind::Top, 12}, 10, -1},  // known after the last bar
        {Level::Stroke, {-1, PointKind::Top, 12}, 3, 4},   // off the chart
    };
    const std::vector<AsOfRole> expected = {
        AsOfRole::Known,    AsOfRole::Vanished, AsOfRole::Repeat, AsOfRole::Repeat, AsOfRole::Known,
        AsOfRole::Vanished, AsOfRole::Off,      AsOfRole::Off,    AsOfRole::Off};
    EXPECT_EQ(AsOfRoles(input), expected);

    const XmlDocument document = ParseOrFail(RenderChartSvg(input));
    const std::vector<Wick> wicks = Wicks(document.root);
    const auto known = FindByName(document.root, "rect", "known");
    ASSERT_EQ(known.size(), 2u);
    // The square stands at the bar where the point became known, at its price.
    EXPECT_NEAR(std::stod(known[0]->Attribute("x")) + 2.5, wicks[4].x, kPixel);
    EXPECT_NEAR(std::stod(known[0]->Attribute("y")) + 2.5, wicks[2].top, kPixel);
    EXPECT_EQ(FindByName(document.root, "line", "known-after").size(), 2u);
    const auto rings = FindByName(document.root, "circle", "vanished");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_NEAR(std::stod(rings[0]->Attribute("cx")), wicks[5].x, kPixel);
    EXPECT_NEAR(std::stod(rings[0]->Attribute("cy")), wicks[5].bottom, kPixel);
    // The page leaves out only what cannot be drawn.
    EXPECT_EQ(PageData(RenderChartHtml(input))["asOf"]["flags"], "agkkch");
}

}  // namespace

}  // namespace strokeseg::chart

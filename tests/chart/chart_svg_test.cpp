// The SVG chart read back as XML: candles, stroke zigzag, segment polyline,
// axes and legend where the input puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "chart.h"
#include "chart_checks.h"
#include "sample_charts.h"

namespace strokeseg::chart {

namespace {

// Two coordinates that should agree are each rounded to within 0.005, so their difference can
// reach 0.01; the extra 0.001 takes up binary floating-point error.
constexpr double kPixel = 0.011;  // coordinates are written with two decimals

// Price of a y position, from the first two price-axis ticks.
struct TickScale {
    // SVG y grows downwards, so a higher price gives a smaller y and pixelsPerPrice is positive.
    // With y0 = 300, price0 = 8 and 20 pixels per price, a price of 10 lies at 300 - 2 * 20 = 260.
    double y0 = 0, price0 = 0, pixelsPerPrice = 0;
    double Y(double price) const { return y0 - (price - price0) * pixelsPerPrice; }
};

// Each test gets its own fixture object, so the chart is rendered and parsed anew for it. The
// members are initialised in the order they are declared: document needs input, and svg refers
// into document, so they must not be reordered.
class TenBarChart : public ::testing::Test {
  protected:
    ChartInput input = TenBarFixture();
    XmlDocument document = ParseOrFail(RenderChartSvg(input));
    const XmlElement& svg = document.root;
};

TEST_F(TenBarChart, IsAnSvgDocumentWithTitle) {
    ASSERT_TRUE(document.wellFormed);
    EXPECT_EQ(svg.name, "svg");
    EXPECT_EQ(svg.Attribute("xmlns"), "http://www.w3.org/2000/svg");
    const std::vector<double> box = NumbersIn(svg.Attribute("viewBox"));
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[2], std::stod(svg.Attribute("width")));
    EXPECT_EQ(box[3], std::stod(svg.Attribute("height")));
    const auto titles = FindByName(svg, "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->text, "Fixture");
    EXPECT_EQ(FindByName(svg, "text", "title").at(0)->text, "Fixture");
    EXPECT_TRUE(AllNumbersFinite(svg));
}

TEST_F(TenBarChart, DrawsOneCandlePerBarInItsDirectionsColour) {
    const auto up = FindByName(svg, "g", "up");
    const auto down = FindByName(svg, "g", "down");
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(down.size(), 1u);
    // Six fixture bars close above their open (0, 1, 2, 7, 8, 9) and four below it (3 to 6).
    EXPECT_EQ(FindByName(*up[0], "path", "candle").size(), 6u);
    EXPECT_EQ(FindByName(*down[0], "path", "candle").size(), 4u);
    const std::vector<Wick> wicks = Wicks(svg);
    ASSERT_EQ(wicks.size(), 10u);
    // The gap between the first two wicks is the reference for the later gaps, hence the start at
    // 2.
    for (size_t i = 2; i < wicks.size(); ++i) {
        EXPECT_NEAR(wicks[i].x - wicks[i - 1].x, wicks[1].x - wicks[0].x, kPixel);
        EXPECT_LT(wicks[i].top, wicks[i].bottom);
    }
}

TEST_F(TenBarChart, StrokeZigzagJoinsTheEndpointsOnly) {
    const std::vector<Wick> wicks = Wicks(svg);
    ASSERT_EQ(wicks.size(), 10u);
    const auto strokes = PolylinePoints(svg, "strokes");
    ASSERT_EQ(strokes.size(), 1u);
    ASSERT_EQ(strokes[0].size(), 2u);  // bars 0 and 9 carry the third input, not endpoints
    EXPECT_NEAR(strokes[0][0].x, wicks[2].x, kPixel);
    EXPECT_NEAR(strokes[0][0].y, wicks[2].top, kPixel);  // the top at bar 2's high
    EXPECT_NEAR(strokes[0][1].x, wicks[6].x, kPixel);
    EXPECT_NEAR(strokes[0][1].y, wicks[6].bottom, kPixel);  // the bottom at bar 6's low
}

TEST_F(TenBarChart, SegmentPolylinePassesEveryBarOfItsRun) {
    const std::vector<Wick> wicks = Wicks(svg);
    ASSERT_EQ(wicks.size(), 10u);
    const auto segments = PolylinePoints(svg, "segments");
    ASSERT_EQ(segments.size(), 1u);
    ASSERT_EQ(segments[0].size(), 5u);  // bars 2 to 6
    const std::vector<Point>& line = segments[0];
    EXPECT_NEAR(line.front().y, wicks[2].top, kPixel);
    EXPECT_NEAR(line.back().y, wicks[6].bottom, kPixel);
    for (size_t k = 0; k < line.size(); ++k) {
        EXPECT_NEAR(line[k].x, wicks[2 + k].x, kPixel);
        // The fixture's values fall evenly from 14 to 8, so point k lies k/4 of the way down: the
        // middle one, at price 11, has the mean y of the ends. The tolerance is doubled because
        // the expected y is itself computed from two rounded coordinates.
        EXPECT_NEAR(line[k].y, line[0].y + (line[4].y - line[0].y) * static_cast<double>(k) / 4,
                    2 * kPixel);
    }
    const auto strokeLine = FindByName(svg, "polyline", "strokes").at(0);
    const auto segmentLine = FindByName(svg, "polyline", "segments").at(0);
    EXPECT_NE(strokeLine->Attribute("stroke"), segmentLine->Attribute("stroke"));
    // SVG fills a polyline with black unless told otherwise.
    EXPECT_EQ(segmentLine->Attribute("fill"), "none");
}

TEST_F(TenBarChart, PriceAxisHasRoundTicksOnTheCandlesScale) {
    const auto axes = FindByName(svg, "g", "price-axis");
    ASSERT_EQ(axes.size(), 1u);
    const auto labels = FindByName(*axes[0], "text", "tick");
    const auto lines = FindByName(*axes[0], "line", "grid");
    // The code below reads the first two ticks, so a shorter axis has to stop the test here.
    ASSERT_GE(labels.size(), 3u);
    ASSERT_EQ(lines.size(), labels.size());
    std::vector<double> prices, ys;
    for (size_t i = 0; i < labels.size(); ++i) {
        prices.push_back(std::stod(labels[i]->text));
        ys.push_back(std::stod(lines[i]->Attribute("y1")));
    }
    // A round step is 1, 2 or 5 times a power of ten. A step of 0.5 has a log10 of about -0.3,
    // floored to -1, so the power is 0.1 and the mantissa 5.
    const double step = prices[1] - prices[0];
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / power;
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                std::fabs(mantissa - 5) < 1e-9)
        << "step " << step;
    for (size_t i = 0; i < prices.size(); ++i) {
        // remainder measures the distance to the nearest multiple, so an error on either side
        // stays near 0; fmod would give almost a full step for a price just below a multiple.
        EXPECT_NEAR(std::remainder(prices[i], step), 0.0, 1e-9) << labels[i]->text;
        if (i > 0) {
            EXPECT_NEAR(prices[i] - prices[i - 1], step, 1e-9);
        }
    }
    // The fixture's prices run from 8 to 14, and the third input's 100 and
    // 111 stay out of the scale.
    EXPECT_LE(prices.front(), 9.0);
    EXPECT_GE(prices.back(), 13.0);
    EXPECT_LT(prices.back(), 20.0);

    // The scale comes from the axis alone and the wicks are then held against it, so an axis and
    // candles drawn on different scales fail here. y falls as the price rises, which makes ys[0] -
    // ys[1] positive.
    TickScale scale{ys[0], prices[0], (ys[0] - ys[1]) / (prices[1] - prices[0])};
    const std::vector<Wick> wicks = Wicks(svg);
    ASSERT_EQ(wicks.size(), 10u);
    for (size_t i = 0; i < wicks.size(); ++i) {
        EXPECT_NEAR(wicks[i].top, scale.Y(input.bars[i].high), 2 * kPixel) << "bar " << i;
        EXPECT_NEAR(wicks[i].bottom, scale.Y(input.bars[i].low), 2 * kPixel) << "bar " << i;
    }
}

TEST_F(TenBarChart, DateAxisLabelsAreBarDatesInOrder) {
    const auto axes = FindByName(svg, "g", "date-axis");
    ASSERT_EQ(axes.size(), 1u);
    const auto labels = FindByName(*axes[0], "text", "tick");
    ASSERT_GE(labels.size(), 3u);
    size_t searchFrom = 0;
    for (const XmlElement* label : labels) {
        // The search goes on after the bar matched last, so bars may be skipped, but a repeated or
        // earlier date runs to the end and fails.
        size_t found = searchFrom;
        while (found < input.bars.size() && input.bars[found].label != label->text) ++found;
        ASSERT_LT(found, input.bars.size()) << label->text << " out of order or no bar's date";
        searchFrom = found + 1;
    }
}

TEST_F(TenBarChart, LegendNamesEachLineAndCandleInItsColour) {
    const auto legends = FindByName(svg, "g", "legend");
    ASSERT_EQ(legends.size(), 1u);
    const auto items = FindByName(*legends[0], "g", "legend-item");
    ASSERT_EQ(items.size(), 4u);
    // A line is painted by its stroke and a rect by its fill. The returns must all have the same
    // type for the lambda's return type to be deduced, hence std::string() and not a literal.
    const auto colourOf = [](const XmlElement& item) {
        for (const XmlElement& swatch : item.children) {
            if (swatch.name == "line") return swatch.Attribute("stroke");
            if (swatch.name == "rect") return swatch.Attribute("fill");
        }
        return std::string();
    };
    const auto nameOf = [](const XmlElement& item) { return FindByName(item, "text").at(0)->text; };
    EXPECT_EQ(nameOf(*items[0]), "up bar");
    EXPECT_EQ(colourOf(*items[0]), FindByName(svg, "g", "up").at(0)->Attribute("fill"));
    EXPECT_EQ(nameOf(*items[1]), "down bar");
    EXPECT_EQ(colourOf(*items[1]), FindByName(svg, "g", "down").at(0)->Attribute("fill"));
    EXPECT_EQ(nameOf(*items[2]), "strokes");
    EXPECT_EQ(colourOf(*items[2]),
              FindByName(svg, "polyline", "strokes").at(0)->Attribute("stroke"));
    EXPECT_EQ(nameOf(*items[3]), "segments");
    EXPECT_EQ(colourOf(*items[3]),
              FindByName(svg, "polyline", "segments").at(0)->Attribute("stroke"));
    std::set<std::string> colours;
    // The set drops duplicates, so four entries mean four different colours.
    for (const XmlElement* item : items) colours.insert(colourOf(*item));
    EXPECT_EQ(colours.size(), 4u);
}

// What bars still to come could move is dashed: here the bottom at bar 6, so
// the zigzag runs dashed from the top at bar 2 to it, and so does the
// segment line; nothing solid is left of either.
TEST_F(TenBarChart, ProvisionalPartIsDashed) {
    ChartInput provisional = TenBarFixture();
    // The fourth value marks the endpoint as provisional. The segment list takes the same two
    // points, since the fixture's segment line has the same ends.
    provisional.strokeEndpoints = {{2, PointKind::Top, 14}, {6, PointKind::Bottom, 8, true}};
    provisional.segmentExtremes = provisional.strokeEndpoints;
    const XmlDocument dashed = ParseOrFail(RenderChartSvg(provisional));
    for (const char* name : {"strokes", "segments"}) {
        SCOPED_TRACE(name);
        const auto lines = FindByName(dashed.root, "polyline", name);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0]->HasClass("provisional"));
        EXPECT_EQ(lines[0]->Attribute("stroke-dasharray"), "6 4");
        // Dashing must not move the line: the points equal those the fixture's series give without
        // lists.
        EXPECT_EQ(lines[0]->Attribute("points"),
                  FindByName(svg, "polyline", name).at(0)->Attribute("points"));
    }
    // Settled endpoints before it stay solid, up to the last of them.
    provisional.strokeEndpoints[1].provisional = false;
    provisional.strokeEndpoints.push_back({8, PointKind::Top, 12, true});
    // The series is kept in step with the list; 12 is bar 8's high.
    provisional.strokes[8] = 12;
    const XmlDocument split = ParseOrFail(RenderChartSvg(provisional));
    const auto strokes = PolylinePoints(split.root, "strokes");
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].size(), 2u);  // bars 2 and 6
    EXPECT_EQ(strokes[1].size(), 2u);  // bars 6 and 8
    // Both parts hold bar 6, so the dashed one starts where the solid one ends, with no gap.
    EXPECT_EQ(strokes[0][1].x, strokes[1][0].x);
}

TEST(ChartText, LongTitleIsShortenedOnThePictureOnly) {
    ChartInput input = TenBarFixture();
    input.title = std::string(400, 'W');
    const XmlDocument document = ParseOrFail(RenderChartSvg(input));
    EXPECT_EQ(FindByName(document.root, "title").at(0)->text, input.title);
    const std::string shown = FindByName(document.root, "text", "title").at(0)->text;
    EXPECT_LT(shown.size(), 200u);
    // The ellipsis is one character of three bytes in UTF-8, and size and substr count bytes.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
}

// Text from the input is escaped; invalid UTF-8 and control characters, which
// XML cannot hold even escaped, are replaced.
TEST(ChartText, HostileTitleAndLabelsStayWellFormed) {
    ChartInput input = TenBarFixture();
    input.title = "<svg onload=\"x\">&amp;'\"]]></title>\x01\xff";
    input.bars[0].label = "</text><script>&";
    input.bars[5].label = "2024-01-09 \x7f<b>";
    // The control character comes back as a space and the invalid byte as the replacement
    // character. The input's &amp; stays these five characters: its ampersand is escaped once more
    // on writing, so reading it back does not turn it into a bare &.
    const std::string expectedTitle = "<svg onload=\"x\">&amp;'\"]]></title> \xEF\xBF\xBD";
    const XmlDocument document = ParseOrFail(RenderChartSvg(input));
    ASSERT_TRUE(document.wellFormed);
    const XmlElement& svg = document.root;
    EXPECT_EQ(FindByName(svg, "title").at(0)->text, expectedTitle);
    EXPECT_TRUE(FindByName(svg, "script").empty());  // no injected one
    EXPECT_EQ(FindByName(svg, "text", "title").at(0)->text, expectedTitle);
    // The summary text holds the first bar's label, so it shows whether bar labels are escaped
    // too.
    EXPECT_NE(FindByName(svg, "text", "summary").at(0)->text.find("</text><script>&"),
              std::string::npos);
    EXPECT_EQ(Wicks(svg).size(), 10u);
}

}  // namespace

}  // namespace strokeseg::chart

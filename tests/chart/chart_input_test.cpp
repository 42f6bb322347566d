// Charts of awkward inputs: sizes from none to thousands of bars, missing or
// unusable values, series of the wrong length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chart.h"
#include "chart_checks.h"
#include "page_checks.h"
#include "sample_charts.h"

namespace strokeseg::chart {

namespace {

// Builds charts from sample files, a random walk and hand-made bars, renders them and reads the
// result back to count what was drawn. The size tests take a builder function per case and compare
// candles, polylines and date labels of the parsed SVG with counts taken from the input. The
// awkward-input test walks a table of inputs with their expected counts and checks both the SVG
// and the data columns of the HTML page.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Advance widths of DejaVu Sans, the face the chart asks for first, in ems:
// what the label spacing must leave room for.
double RenderedWidth(const std::string& text, double fontSize) {
    // Sums a width per character, then scales by the font size. "2004-08-19" has eight digits and
    // two hyphens: 8 * 0.636 + 2 * 0.361 = 5.81 em, or 63.91 px at size 11.
    double ems = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            ems += 0.636;
        } else if (c == '-') {
            ems += 0.361;
        } else if (c == ':' || c == '/') {
            ems += 0.337;
        } else if (c == ' ') {
            ems += 0.318;
        } else {
            ems += 0.75;
        }
    }
    return ems * fontSize;
}

// The first and last values are skipped because they are not endpoints. Writing the bound as i + 1
// < size keeps an empty series from wrapping around, and NaN counts as no mark since its
// comparison is false.
size_t MarksBetweenEnds(const std::vector<float>& series) {
    size_t marks = 0;
    for (size_t i = 1; i + 1 < series.size(); ++i) marks += series[i] > 0 ? 1 : 0;
    return marks;
}

// Holds a pointer to the builder rather than a built chart, so the sample file is read when the
// test body runs, not while the suite is being registered.
struct SizeCase {
    const char* name;
    ChartInput (*make)();
    size_t bars;
    bool bodies;  // room for candle bodies, or high-low lines only
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class ChartSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ChartSize, ReadableCandlesLinesAndDates) {
    const SizeCase& c = GetParam();
    const ChartInput input = c.make();
    ASSERT_EQ(input.bars.size(), c.bars);
    const XmlDocument document = ParseOrFail(RenderChartSvg(input));
    ASSERT_TRUE(document.wellFormed);
    const XmlElement& svg = document.root;
    EXPECT_TRUE(AllNumbersFinite(svg));
    const double width = std::stod(svg.Attribute("width"));
    EXPECT_LE(width, 2000.0) << "wider than a wide screen";

    const auto candles = FindByName(svg, "path", "candle");
    ASSERT_EQ(candles.size(), c.bars);
    // Z closes a path outline, so a candle with one has a body; a plain high-low line has none.
    // The count below must be the full number of bars or zero, with no mix of the two.
    const auto withBody = std::count_if(candles.begin(), candles.end(), [](const XmlElement* p) {
        return p->Attribute("d").find('Z') != std::string::npos;
    });
    EXPECT_EQ(static_cast<size_t>(withBody), c.bodies ? c.bars : 0u);
    const std::vector<Wick> wicks = Wicks(svg);
    if (c.bodies) {
        EXPECT_GE(wicks[1].x - wicks[0].x, 4.0);
    }

    // The zigzag is solid up to the last settled endpoint and dashed from
    // there through the last endpoint, which is always provisional; the
    // point where they meet is in both.
    const auto strokes = PolylinePoints(svg, "strokes");
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(FindByName(svg, "polyline", "provisional").at(0)->Attribute("class"),
              "strokes provisional");
    // The shared point is counted once in each polyline, hence the extra one: ten marks split as
    // eight solid and three dashed give 8 + 3 = 10 + 1.
    EXPECT_EQ(strokes[0].size() + strokes[1].size(), MarksBetweenEnds(input.strokes) + 1);
    EXPECT_GE(strokes[0].size(), 4u);
    size_t segmentBars = 0;
    for (float value : input.segments) segmentBars += value > 0 ? 1 : 0;
    const auto segments = PolylinePoints(svg, "segments");
    ASSERT_GE(segments.size(), 1u);
    ASSERT_LE(segments.size(), 2u);
    size_t segmentPoints = 0;
    for (const auto& line : segments) segmentPoints += line.size();
    // One line holds one point per bar with a value; a second line repeats the joint and adds one.
    // The subtraction cannot wrap, as at least one line was asserted above.
    EXPECT_EQ(segmentPoints, segmentBars + segments.size() - 1);

    const auto dates = FindByName(*FindByName(svg, "g", "date-axis").at(0), "text", "tick");
    EXPECT_GE(dates.size(), 5u);
    double lastRight = -1e9;
    for (const XmlElement* date : dates) {
        const double fontSize = 11.0;  // the axis's font size
        // The widths are computed for size 11, so a different axis font has to stop the test here
        // instead of being measured wrongly.
        ASSERT_EQ(FindByName(svg, "g", "date-axis").at(0)->Attribute("font-size"), "11");
        const double half = RenderedWidth(date->text, fontSize) / 2;
        const double x = std::stod(date->Attribute("x"));
        EXPECT_GE(x - half, lastRight + 2.0) << date->text << " overlaps the label before it";
        EXPECT_GE(x - half, 0.0);
        EXPECT_LE(x + half, width);
        lastRight = x + half;
    }
}

ChartInput First200BarsOfGoog() {
    return SampleFileChart(DataFile("goog_daily_2004-08-19_2008-10-14.csv"), 200);
}
ChartInput AllOfGoog() {
    return SampleFileChart(DataFile("goog_daily_2004-08-19_2008-10-14.csv"), SIZE_MAX);
}
ChartInput Walk5000() { return RandomWalkChart(5000); }

// The lambda makes the case name the suffix of the test name, so names must be unique and made of
// letters, digits or underscores. With a width of at most 2000 px, 1047 bars have under 2 px each,
// too little for a body.
INSTANTIATE_TEST_SUITE_P(Bars, ChartSize,
                         ::testing::Values(SizeCase{"goog200", First200BarsOfGoog, 200, true},
                                           SizeCase{"goog1047", AllOfGoog, 1047, false},
                                           SizeCase{"walk5000", Walk5000, 5000, false}),
                         [](const auto& test) { return std::string(test.param.name); });

struct AwkwardCase {
    const char* name;
    ChartInput input;
    size_t candles;       // drawable bars
    size_t strokePoints;  // endpoints drawn
    size_t segmentLines;  // runs of segment values
    // Bars the page draws, where it differs: a price that cannot be counted
    // in ticks of the prices' precision is left out.
    size_t pageCandles = SIZE_MAX;
};

ChartInput Input(std::string title, std::vector<ChartBar> bars, std::vector<float> strokes,
                 std::vector<float> segments) {
    ChartInput input;
    input.title = std::move(title);
    input.bars = std::move(bars);
    input.strokes = std::move(strokes);
    input.segments = std::move(segments);
    return input;
}

ChartBar Bar(float open, float high, float low, float close) {
    return {"2024-03-01", open, high, low, close};
}

// Prices climb by 1 for five bars and start over: bar 7 has base 12, high 13, low 11 and close
// 12.5. The day is 10 + i, a real March date up to i = 21.
std::vector<ChartBar> Bars(size_t count) {
    std::vector<ChartBar> bars;
    for (size_t i = 0; i < count; ++i) {
        const float base = 10.0f + static_cast<float>(i % 5);
        bars.push_back(
            {"2024-03-" + std::to_string(10 + i), base, base + 1, base - 1, base + 0.5f});
    }
    return bars;
}

std::vector<AwkwardCase> AwkwardCases() {
    std::vector<AwkwardCase> cases;
    cases.push_back({"no bars", Input("Empty", {}, {}, {}), 0, 0, 0});
    cases.push_back({"one bar", Input("One", {Bar(10, 11, 9, 10.5f)}, {10.5f}, {0}), 1, 0, 0});
    cases.push_back({"two bars, ends only", Input("Two", Bars(2), {9, 9}, {0, 0}), 2, 0, 0});
    // A bar needs a usable high and low; a missing open or close does not stop it, so bars 2, 3
    // and 4 are drawn. The strokes at bars 1 and 3 count although bar 1 itself is not drawn.
    cases.push_back(
        {"NaN prices",
         Input("NaN",
               {Bar(10, kNaN, 9, 10), Bar(10, 11, kNaN, 10), Bar(kNaN, 11, 9, 10),
                Bar(10, 11, 9, kNaN), Bar(10, 11, 9, 10.5f), Bar(kNaN, kNaN, kNaN, kNaN)},
               {kNaN, 11, kNaN, 9, kNaN, kNaN}, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}),
         3, 2, 0});
    cases.push_back({"zero and negative prices",
                     Input("Non-positive",
                           {Bar(10, 0, 9, 10), Bar(10, 11, -1, 10), Bar(-5, 11, 9, 10),
                            Bar(0, 11, 9, 0), Bar(10, 11, 9, 10.5f), Bar(-1, -1, -2, -1)},
                           {0, -11, 11, 0, -9, 0}, {0, -3, -2, 0, 0, 0}),
                     3, 1, 0});
    cases.push_back({"infinite prices",
                     Input("Infinite",
                           {Bar(10, kInf, 9, 10), Bar(10, 11, -kInf, 10), Bar(kInf, 11, 9, 10),
                            Bar(10, 11, 9, 10.5f)},
                           {0, kInf, 11, 0}, {0, kInf, 10, 0}),
                     2, 1, 1});
    // With no candle to set the price range, it has to come from the line values alone.
    cases.push_back(
        {"no drawable bar, but line values",
         Input("Lines only", {Bar(kNaN, kNaN, kNaN, kNaN), Bar(0, 0, 0, 0), Bar(kNaN, 0, kNaN, 0)},
               {0, 5, 0}, {0, 5, 0}),
         0, 1, 1});
    // NaN at bar 3 splits the segment values into two runs, bars 1 to 2 and 4 to 6. Zeros between
    // strokes only mean no endpoint there, so the zigzag stays one line.
    cases.push_back(
        {"gap in the segment values",
         Input("Gap", Bars(8), {0, 11, 0, 12, 0, 10, 0, 0}, {0, 11, 11.5f, kNaN, 12, 11, 10, 0}), 8,
         3, 2});
    cases.push_back(
        {"series shorter than the bars", Input("Short", Bars(10), {0, 11, 0}, {}), 10, 1, 0});
    // The ends are those of the bars, not of the series: with four bars, only the values at 1 and
    // 2 are endpoints, and values from index 4 on have no bar.
    cases.push_back(
        {"series longer than the bars",
         Input("Long", Bars(4), std::vector<float>(20, 11.0f), std::vector<float>(20, 11.0f)), 4, 2,
         1});
    cases.push_back({"one price everywhere",
                     Input("Flat", std::vector<ChartBar>(30, Bar(5, 5, 5, 5)),
                           std::vector<float>(30, 0.0f), std::vector<float>(30, 5.0f)),
                     30, 0, 1});
    // All three bars have a positive, finite high and low, so the SVG draws three candles. The
    // page keeps only the last bar, the one whose prices fit its ticks.
    cases.push_back({"extreme magnitudes",
                     Input("Extremes",
                           {Bar(1e-40f, 1e-40f, 1e-45f, 1e-40f),
                            Bar(1, std::numeric_limits<float>::max(), 1, 2), Bar(3, 4, 2, 3)},
                           {0, std::numeric_limits<float>::max(), 0}, {0, 0, 0}),
                     3, 1, 0, 1});
    cases.push_back({"high below low",
                     Input("Swapped", {Bar(10, 9, 11, 10), Bar(10, 12, 8, 11)}, {}, {}), 2, 0, 0});
    return cases;
}

TEST(ChartInputs, AwkwardInputsGiveValidChartsOfWhatIsDrawable) {
    for (const AwkwardCase& c : AwkwardCases()) {
        SCOPED_TRACE(c.name);
        const XmlDocument document = ParseOrFail(RenderChartSvg(c.input));
        ASSERT_TRUE(document.wellFormed);
        const XmlElement* svg = TheSvg(document);
        ASSERT_NE(svg, nullptr);
        EXPECT_TRUE(AllNumbersFinite(*svg));
        EXPECT_EQ(Wicks(*svg).size(), c.candles);
        const auto strokes = PolylinePoints(*svg, "strokes");
        EXPECT_EQ(strokes.empty() ? 0u : strokes[0].size(), c.strokePoints);
        EXPECT_EQ(PolylinePoints(*svg, "segments").size(), c.segmentLines);
        EXPECT_EQ(FindByName(*svg, "g", "legend").size(), 1u);
        // Every drawn point lies inside the picture.
        const double width = std::stod(svg->Attribute("width"));
        const double height = std::stod(svg->Attribute("height"));
        for (const char* line : {"strokes", "segments"}) {
            for (const auto& points : PolylinePoints(*svg, line)) {
                for (const Point& p : points) {
                    EXPECT_TRUE(p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height)
                        << line << " " << p.x << "," << p.y;
                }
            }
        }
        // The page's data is valid JSON (which has no NaN or infinities) with
        // a price of 0 ticks, which the page leaves out, for every bar that
        // cannot be drawn.
        const nlohmann::json data = PageData(RenderChartHtml(c.input));
        ASSERT_EQ(data.value("count", -1), static_cast<int>(c.input.bars.size()));
        const auto highs = DecodeDeltaColumn(data["high"], c.input.bars.size());
        const auto lows = DecodeDeltaColumn(data["low"], c.input.bars.size());
        size_t drawn = 0;
        // A bar counts as drawn when both its high and its low are above 0 ticks, the same pair
        // that decides whether the SVG has a wick.
        for (size_t b = 0; b < highs.size(); ++b) drawn += highs[b] > 0 && lows[b] > 0 ? 1 : 0;
        EXPECT_EQ(drawn, c.pageCandles == SIZE_MAX ? c.candles : c.pageCandles);
    }
}

TEST(ChartInputs, EmptyChartSaysSo) {
    const XmlDocument document = ParseOrFail(RenderChartSvg(Input("Nothing", {}, {}, {})));
    const auto notes = FindByName(document.root, "text", "no-data");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->text, "No bars to draw");
    EXPECT_TRUE(FindByName(document.root, "polyline").empty());
}

}  // namespace

}  // namespace strokeseg::chart

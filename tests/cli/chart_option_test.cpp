// strokeseg analyze --chart: the chart file is written beside the result and
// holds the analysis that the result holds; --last and --colors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "chart_checks.h"
#include "page_checks.h"
#include "price_fixtures.h"
#include "tool_output.h"
#include "tool_process.h"

namespace {

namespace chart = strokeseg::chart;

// One run writes both the CSV and the chart, so the test can count marks in the SVG and compare
// them with the filled rows of the CSV columns. It compares numbers of points, not their
// positions.
TEST(ChartOption, WritesSvgWithTheStrokesAndSegmentsOfTheResult) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(250);
    const std::string input = folder.Write("SZ000001.day", DayBytes(bars));
    // The upper-case name checks that the format is chosen from the extension whatever its case.
    // Both passes write the same out.csv, so each must read it back after its own run.
    for (const char* chartName : {"chart.svg", "CHART.SVG"}) {
        SCOPED_TRACE(chartName);
        const ToolRun run = RunTool(
            {"analyze", input, "-o", folder.File("out.csv"), "--chart", folder.File(chartName)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const CsvRows rows = SplitCsv(ReadFile(folder.File("out.csv")));
        const std::vector<float> strokes = ColumnFloats(rows, "stroke");
        const std::vector<float> segments = ColumnFloats(rows, "segment");

        const XmlDocument document = ParseOrFail(ReadFile(folder.File(chartName)));
        const XmlElement* svg = TheSvg(document);
        ASSERT_NE(svg, nullptr);
        // Checked over the whole SVG tree, since one NaN or infinity among the coordinates would
        // leave the counts below unchanged.
        EXPECT_TRUE(AllNumbersFinite(*svg));
        EXPECT_EQ(Wicks(*svg).size(), bars.size());
        const auto titles = FindAll(*svg, [](const XmlElement& e) { return e.name == "title"; });
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles[0]->text, "SZ000001.day");

        // One zigzag point per stroke endpoint (not the first and the last
        // bar), one polyline point per bar of the segment line; a line that
        // turns dashed for its provisional part has the point where it does
        // twice.
        const auto points = [](const std::vector<std::vector<Point>>& lines) {
            long count = 0;
            for (const auto& line : lines) count += static_cast<long>(line.size());
            // Each further line repeats the point where it joins the one before, so one point per
            // join is taken off. Lines of 7 and 2 points give 9 - 2 + 1 = 8 distinct points; a
            // single line of 200 gives 200 - 1 + 1 = 200. No lines at all would give 1, which is
            // why the sizes are asserted before this is called.
            return count - static_cast<long>(lines.size()) + 1;
        };
        const auto strokeLines = PolylinePoints(*svg, "strokes");
        const auto segmentLines = PolylinePoints(*svg, "segments");
        ASSERT_EQ(strokeLines.size(), 2u);  // the last endpoint is provisional
        ASSERT_GE(segmentLines.size(), 1u);
        ASSERT_LE(segmentLines.size(), 2u);
        const auto endpoints =
            std::count_if(strokes.begin() + 1, strokes.end() - 1, [](float v) { return v > 0; });
        const auto lineBars =
            std::count_if(segments.begin(), segments.end(), [](float v) { return v > 0; });
        // Keeps the equality below from passing on a segment line that is almost empty.
        EXPECT_GT(lineBars, 50);
        EXPECT_EQ(points(strokeLines), endpoints);
        EXPECT_EQ(points(segmentLines), lineBars);
    }
}

// The page's lists are the result's lists: the same bars, kinds and values;
// the last stroke endpoint, which later bars can still move, is provisional.
TEST(ChartOption, PageHoldsTheBarsAndListsOfTheResult) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(250);
    const std::string input = folder.Write("SZ000001.day", DayBytes(bars));
    const ToolRun run = RunTool({"analyze", input, "--json", "-o", folder.File("out.json"),
                                 "--chart", folder.File("chart.html")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 250 bars are far below the chart's limit, so not even a warning may appear.
    EXPECT_EQ(run.err, "");
    const nlohmann::json result = nlohmann::json::parse(ReadFile(folder.File("out.json")));
    const nlohmann::json page = chart::PageData(ReadFile(folder.File("chart.html")));
    // A missing count reads as 0 and so fails here as a mismatch.
    ASSERT_EQ(page.value("count", 0u), bars.size());
    for (const char* list : {"strokeEndpoints", "segmentExtremes"}) {
        SCOPED_TRACE(list);
        // The result and the page name the same list differently: strokeEndpoints is strokes on
        // the page, and segmentExtremes is segments.
        const nlohmann::json& expected = result[list];
        const nlohmann::json& drawn =
            page[list == std::string("strokeEndpoints") ? "strokes" : "segments"];
        // The flags hold one character per entry, so their length is also the number of values to
        // decode from each column. It must match the result's list before both are indexed
        // together below.
        const std::string flags = drawn["flags"];
        ASSERT_EQ(flags.size(), expected.size());
        EXPECT_GE(flags.size(), 2u);
        const auto barsDrawn = chart::DecodeDeltaColumn(drawn["bar"], flags.size());
        const auto ticks = chart::DecodeDeltaColumn(drawn["value"], flags.size());
        const int decimals = page["decimals"];
        for (size_t i = 0; i < flags.size(); ++i) {
            EXPECT_EQ(barsDrawn[i], expected[i]["bar"].get<int64_t>()) << i;
            // The letter gives the kind and its case gives the state: t or b is settled, T or B
            // provisional. Lowering it compares the kind alone; the case is checked after the
            // loop.
            EXPECT_EQ(std::tolower(flags[i]), expected[i]["kind"] == "top" ? 't' : 'b') << i;
            // The page stores prices as whole ticks: with 2 decimals, 1234 stands for 12.34. Both
            // sides are narrowed to float so that rounding in the division does not count as a
            // difference.
            EXPECT_FLOAT_EQ(
                static_cast<float>(static_cast<double>(ticks[i]) / std::pow(10.0, decimals)),
                expected[i]["value"].get<float>())
                << i;
        }
        if (list == std::string("strokeEndpoints")) {
            EXPECT_TRUE(std::isupper(flags.back())) << flags;
            EXPECT_TRUE(std::islower(flags.front())) << flags;
        }
    }
    // The zones are the result's, in its order, with its bars, bands and
    // flags.
    const nlohmann::json& zones = result["zones"];
    const std::string flags = page["zones"]["flags"];
    ASSERT_EQ(flags.size(), zones.size());
    // With fewer than two zones the loop below could not show that the order is kept.
    ASSERT_GE(zones.size(), 2u);
    const auto first = chart::DecodeDeltaColumn(page["zones"]["first"], flags.size());
    const auto last = chart::DecodeDeltaColumn(page["zones"]["last"], flags.size());
    const auto zd = chart::DecodeDeltaColumn(page["zones"]["zd"], flags.size());
    const double scale = std::pow(10.0, page["decimals"].get<int>());
    for (size_t i = 0; i < zones.size(); ++i) {
        const nlohmann::json& z = zones[i];
        EXPECT_EQ(first[i], z["firstBar"].get<int64_t>()) << i;
        EXPECT_EQ(last[i], z["lastBar"].get<int64_t>()) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(zd[i]) / scale),
                        z["zd"].get<float>())
            << i;
        // The digit is a sum of bits: 1 for segment level, 2 for ended, 4 for provisional. An
        // ended segment zone that is not provisional gives 1 + 2 = 3, stored as the character 3.
        EXPECT_EQ(flags[i] - '0', (z["level"] == "segment" ? 1 : 0) + (z["ended"] ? 2 : 0) +
                                      (z["provisional"] ? 4 : 0))
            << i;
    }
}

// Past the limit the page shows the last bars and says so; --last chooses
// another number and 0 all; --colors turns the candle colours round. The
// endpoints drawn are the result's on the bars shown, counted from the first,
// and the result keeps every bar.
TEST(ChartOption, LastBarsAndColours) {
    ScratchFolder folder;
    struct Case {
        // fileBars is the length of the input and bars the number the chart must show. An empty
        // note means that the page must carry none.
        size_t fileBars;
        std::vector<std::string> options;
        size_t bars;
        bool warned;
        std::string upColour;
        std::string note;
    };
    // The note and the warning are separate: the default limit gives both, while an explicit
    // --last 300 gives only the note. Asking for 3000 of 1,000 bars shows them all, with neither.
    const Case cases[] = {
        {250003, {}, 250000, true, "#d7372f", "the last 250,000 of 250,003 bars"},
        {250003, {"--last", "0"}, 250003, false, "#d7372f", ""},
        {1000,
         {"--last", "300", "--colors", "green-up"},
         300,
         false,
         "#1b9e5a",
         "the last 300 of 1,000 bars"},
        {1000, {"--last", "3000", "--colors", "red-up"}, 1000, false, "#d7372f", ""},
    };
    const std::string chartFile = folder.File("chart.html");
    for (const Case& c : cases) {
        const std::string input =
            folder.Write("long.day", DayBytes(SwingBars(static_cast<int>(c.fileBars))));
        std::vector<std::string> arguments = {"analyze", input,    "-o", folder.File("out.csv"),
                                              "--chart", chartFile};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(std::to_string(c.fileBars) + " bars, " + arguments.back());
        const ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, c.warned ? "strokeseg: " + chartFile +
                                          ": 250,003 bars are more than a chart opens quickly; it "
                                          "shows the last 250,000 (--last N for another number, "
                                          "--last 0 for all)\n"
                                    : "");
        const std::string page = ReadFile(chartFile);
        const nlohmann::json data = chart::PageData(page);
        EXPECT_EQ(data.value("count", 0u), c.bars);
        EXPECT_EQ(data["colours"]["up"], c.upColour);
        // Both sides are booleans, so a case without a note also requires that the page has no
        // empty note element.
        EXPECT_EQ(page.find("<span class=\"note\">" + c.note + "</span>") != std::string::npos,
                  !c.note.empty());

        const CsvRows rows = SplitCsv(ReadFile(folder.File("out.csv")));
        // One row per bar plus the header, even when the chart leaves bars out.
        ASSERT_EQ(rows.size(), c.fileBars + 1);
        const size_t kind = rows[0].size() - 1;
        ASSERT_EQ(rows[0][kind], "kind");
        // Row of the first bar shown. With 250,003 bars and 250,000 shown it is 250,004 - 250,000
        // = 4: row 0 is the header and rows 1 to 3 are the bars left out. When all are shown it is
        // 1, just past the header.
        const size_t first = rows.size() - c.bars;
        std::vector<int64_t> endpoints;
        for (size_t row = first; row < rows.size(); ++row) {
            // A filled kind marks an endpoint; subtracting first turns its row into the chart's
            // own bar number, which starts at 0.
            if (!rows[row][kind].empty()) endpoints.push_back(static_cast<int64_t>(row - first));
        }
        const std::string flags = data["strokes"]["flags"];
        EXPECT_EQ(chart::DecodeDeltaColumn(data["strokes"]["bar"], flags.size()), endpoints);
    }
}

// The folder must end up holding the input alone, so the chart name has to be refused before the
// CSV result is written, not only before the chart is.
TEST(ChartOption, RefusesOtherChartFormatsAndWritesNothing) {
    ScratchFolder folder;
    const std::string input = folder.Write("p.csv", CsvText(SwingBars(30)));
    const ToolRun run = RunTool(
        {"analyze", input, "-o", folder.File("out.csv"), "--chart", folder.File("chart.png")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "strokeseg: " + folder.File("chart.png") +
                           ": a chart is written as .svg, .html or .htm\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.csv"});
}

}  // namespace

// strokeseg analyze --chart: the chart file is written beside the result and
// holds the analysis that the result holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart_checks.h"
#include "price_fixtures.h"
#include "tool_output.h"
#include "tool_process.h"

namespace {

TEST(ChartOption, WritesSvgAndPageWithTheStrokesAndSegmentsOfTheResult) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(250);
    const std::string input = folder.Write("SZ000001.day", DayBytes(bars));
    for (const char* chartName : {"chart.svg", "chart.html"}) {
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
        EXPECT_TRUE(AllNumbersFinite(*svg));
        EXPECT_EQ(Wicks(*svg).size(), bars.size());
        const auto titles = FindAll(*svg, [](const XmlElement& e) { return e.name == "title"; });
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles[0]->text, "SZ000001.day");

        // One zigzag point per stroke endpoint (not the first and the last
        // bar), one polyline point per bar of the segment line.
        const auto strokeLines = PolylinePoints(*svg, "strokes");
        const auto segmentLines = PolylinePoints(*svg, "segments");
        ASSERT_EQ(strokeLines.size(), 1u);
        ASSERT_EQ(segmentLines.size(), 1u);
        const auto endpoints =
            std::count_if(strokes.begin() + 1, strokes.end() - 1, [](float v) { return v > 0; });
        const auto lineBars =
            std::count_if(segments.begin(), segments.end(), [](float v) { return v > 0; });
        EXPECT_GT(lineBars, 50);
        EXPECT_EQ(static_cast<long>(strokeLines[0].size()), endpoints);
        EXPECT_EQ(static_cast<long>(segmentLines[0].size()), lineBars);
    }
}

TEST(ChartOption, RefusesOtherChartFormatsAndWritesNothing) {
    ScratchFolder folder;
    const std::string input = folder.Write("p.csv", CsvText(SwingBars(30)));
    const ToolRun run = RunTool(
        {"analyze", input, "-o", folder.File("out.csv"), "--chart", folder.File("chart.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "strokeseg: " + folder.File("chart.png") +
                           ": a chart is written as .svg, .html or .htm\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.csv"});
}

}  // namespace

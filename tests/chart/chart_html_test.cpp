// The HTML page: the chart's SVG and the data of the tooltips in one file.
#include <gtest/gtest.h>

#include <string>

#include "chart.h"
#include "chart_checks.h"
#include "sample_charts.h"

namespace {

TEST(ChartPage, HoldsTheSvgAndEveryBarsTooltipDataWithoutOutsideResources) {
    ChartInput input = SampleFileChart(DataFile("msft_daily_2003-06-19_2003-09-19.csv"), 40);
    input.title = "MSFT";
    const std::string page = RenderChartHtml(input);
    const XmlDocument document = ParseOrFail(page);
    ASSERT_TRUE(document.wellFormed);
    EXPECT_EQ(document.root.name, "html");

    // The page embeds exactly the SVG document's chart.
    std::string svg = RenderChartSvg(input);
    svg = svg.substr(svg.find("<svg"));
    svg.erase(svg.find_last_not_of('\n') + 1);
    EXPECT_NE(page.find(svg), std::string::npos);
    const XmlElement* embedded = TheSvg(document);
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(Wicks(*embedded).size(), 40u);

    const auto scripts = FindByName(document.root, "script");
    ASSERT_EQ(scripts.size(), 1u);
    const std::string& script = scripts[0]->text;
    for (const ChartBar& bar : input.bars) {
        EXPECT_NE(script.find("\"" + bar.label + "\""), std::string::npos) << bar.label;
    }
    EXPECT_EQ(FindAll(document.root, [](const XmlElement& e) { return e.Attribute("id") == "tip"; })
                  .size(),
              1u);
    EXPECT_TRUE(FindAll(document.root, [](const XmlElement& e) {
                    return e.attributes.count("src") || e.attributes.count("href");
                }).empty());
}

// Labels reach the script as string literals that cannot end the script
// element or the CDATA section around it.
TEST(ChartPage, LabelsCannotBreakOutOfTheScript) {
    ChartInput input{"Page", {{"</script><!--]]>", 10, 11, 9, 10}}, {10}, {0}};
    const std::string page = RenderChartHtml(input);
    EXPECT_EQ(page.find("</script><!--"), std::string::npos);
    const XmlDocument document = ParseOrFail(page);
    ASSERT_TRUE(document.wellFormed);
    const auto scripts = FindByName(document.root, "script");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0]->text.find("\"\\u003c/script\\u003e\\u003c!--]]\\u003e\""),
              std::string::npos);
}

}  // namespace

// The HTML page: one file with the chart library, the page's script and the
// bars as compact columns that read back to the input exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "chart.h"
#include "chart_data.h"
#include "page_checks.h"
#include "sample_charts.h"

namespace strokeseg::chart {

namespace {

// Renders the HTML page and reads it back: PageData pulls out the page's JSON, and the column
// decoders turn its text into numbers to compare with the input. One test follows a real price
// file from end to end, two check point lists and unfriendly text, and the last two check the
// decimal count and the encoders without a page. Prices travel as whole ticks.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Steps one character past each hit, so overlapping matches count as well: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ChartPage, CarriesTheLibraryAndEveryBarAndNeedsNothingFromOutside) {
    const ChartInput input = SampleFileChart(DataFile("goog_daily_2004-08-19_2008-10-14.csv"), 300);
    const std::string page = RenderChartHtml(input);
    EXPECT_EQ(Count(page, "<script"), 3u);  // the library, the data, the page's script
    EXPECT_NE(page.find("TradingView Lightweight Charts"), std::string::npos);
    EXPECT_EQ(Count(page, " src="), 0u);
    EXPECT_EQ(Count(page, "<link"), 0u);
    EXPECT_EQ(Count(page, "href=\""), 1u);  // the attribution's link, followed only on a click
    EXPECT_NE(
        page.find("<title>goog_daily_2004-08-19_2008-10-14.csv \xC2\xB7 300 bars, 2004-08-19 to "),
        std::string::npos);

    const nlohmann::json data = PageData(page);
    const size_t n = input.bars.size();
    ASSERT_EQ(data.value("count", 0u), n);
    EXPECT_EQ(data.value("decimals", -1), 2);  // the file's prices are in cents
    EXPECT_FALSE(data.value("intraday", true));
    const std::vector<int64_t> minutes = DecodeDeltaColumn(data["minute"], n);
    ASSERT_EQ(minutes.size(), n);
    // Minutes count from 1970-01-01: 12649 days of 1440 minutes are 18214560.
    EXPECT_EQ(minutes[0], 12649 * 1440);  // 2004-08-19
    for (size_t b = 1; b < n; ++b) EXPECT_GT(minutes[b], minutes[b - 1]);
    const std::pair<const char*, float ChartBar::*> columns[] = {{"open", &ChartBar::open},
                                                                 {"high", &ChartBar::high},
                                                                 {"low", &ChartBar::low},
                                                                 {"close", &ChartBar::close}};
    for (const auto& [name, field] : columns) {
        const std::vector<int64_t> ticks = DecodeDeltaColumn(data[name], n);
        ASSERT_EQ(ticks.size(), n) << name;
        for (size_t b = 0; b < n; ++b) {
            // The division is done in double and rounded to float once, which gives back the float
            // nearest to the decimal price: 10012 ticks become 100.12. That is why exact equality
            // can be asked for, without a tolerance.
            EXPECT_EQ(static_cast<float>(static_cast<double>(ticks[b]) / 100.0),
                      input.bars[b].*field)
                << name << " of bar " << b;
        }
    }
    const std::vector<uint8_t> volume = DecodeBase64(data["volume"]);
    ASSERT_EQ(volume.size(), 4 * n);
    for (size_t b = 0; b < n; ++b) {
        float value = 0.0f;
        std::memcpy(&value, &volume[4 * b], 4);  // little-endian, as on every host we build for
        EXPECT_EQ(value, input.bars[b].volume) << "volume of bar " << b;
    }
    const auto& strokes = data["strokes"];
    EXPECT_EQ(strokes["flags"].get<std::string>().size(), input.strokeEndpoints.size());
    // Keeps the size check above from passing on two empty lists.
    EXPECT_GE(input.strokeEndpoints.size(), 20u);
}

// Points off the chart, without a drawable value or out of order are left
// out; the flags say top or bottom, upper case when provisional.
TEST(ChartPage, PointListsKeepWhatTheLinesCanDraw) {
    ChartInput input = SampleFileChart(DataFile("msft_daily_2003-06-19_2003-09-19.csv"), 12);
    const auto n = static_cast<int32_t>(input.bars.size());
    // Kept are bars 1, 4, 7 and 9. Bar -1 and bar n lie off the chart, bar 2 has NaN and bar 3 a
    // zero; the second point on bar 4 and the step back to bar 3 break the rising order.
    input.strokeEndpoints = {{-1, PointKind::Top, 25.0f},      {1, PointKind::Bottom, 24.5f},
                             {2, PointKind::Top, kNaN},        {3, PointKind::Top, 0.0f},
                             {4, PointKind::Top, 26.25f},      {4, PointKind::Bottom, 24.0f},
                             {3, PointKind::Bottom, 24.0f},    {7, PointKind::Bottom, 23.5f, true},
                             {9, PointKind::Top, 27.0f, true}, {n, PointKind::Bottom, 22.0f}};
    // Cleared so that the segment list has no flags, which the last check expects.
    input.segmentExtremes = {};
    const nlohmann::json data = PageData(RenderChartHtml(input));
    const auto& strokes = data["strokes"];
    EXPECT_EQ(strokes["flags"], "btBT");
    EXPECT_EQ(DecodeDeltaColumn(strokes["bar"], 4), (std::vector<int64_t>{1, 4, 7, 9}));
    // Values are ticks of 0.01, so 24.5 reads 2450.
    EXPECT_EQ(DecodeDeltaColumn(strokes["value"], 4),
              (std::vector<int64_t>{2450, 2625, 2350, 2700}));
    EXPECT_EQ(data["segments"]["flags"], "");
}

// Texts from the input end up as text; nothing in them opens an element.
TEST(ChartPage, HostileTitleAndLabelsStayText) {
    ChartInput input = SampleFileChart(DataFile("msft_daily_2003-06-19_2003-09-19.csv"), 5);
    // The title tries to close its element and open a script; the two trailing bytes are a control
    // character, which becomes a space, and an invalid UTF-8 byte, which becomes U+FFFD.
    input.title = "</title><script>alert(1)</script>\x01\xff";
    input.bars[0].label = "<img src=x onerror=alert(1)>";
    input.note = "<b>";
    const std::string page = RenderChartHtml(input);
    EXPECT_EQ(Count(page, "<script"), 3u);
    EXPECT_EQ(Count(page, "</title>"), 1u);
    EXPECT_EQ(Count(page, "<img"), 0u);
    EXPECT_EQ(Count(page, "<b>"), 0u);
    EXPECT_NE(page.find("&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt; \xEF\xBF\xBD"),
              std::string::npos);
}

TEST(PriceDecimals, AreTheFewestThatGiveEveryPriceBack) {
    struct Case {
        const char* name;
        std::vector<float> prices;
        int decimals;
    };
    // The four prices are open, high, low and close of one bar. 12.34 needs two decimals even
    // though 13 needs none. At seven decimals 3e7 is 3e14 ticks, below 2^50 (about 1.1e15); at
    // eight it would be 3e15.
    const Case cases[] = {
        {"whole numbers", {10, 11, 9, 10}, 0},
        {"cents", {12.34f, 12.5f, 12.01f, 13}, 2},
        {"a currency pair", {1.7225f, 1.7231f, 1.7219f, 1.7228f}, 4},
        {"thirds", {1.0f / 3, 2.0f / 3, 0.25f, 0.5f}, kMaxPriceDecimals},
        {"missing prices do not count", {kNaN, 12.34f, 12.01f, -1.23456f}, 2},
        // 10^8 ticks of 3e7 would pass 2^50: as many decimals as still fit.
        {"large prices", {3.0e7f, 1.0f / 3, 1, 1}, 7},
        {"no prices", {kNaN, kNaN, kNaN, kNaN}, 0},
    };
    for (const Case& c : cases) {
        ChartInput input;
        input.bars.push_back({"2024-01-02", c.prices[0], c.prices[1], c.prices[2], c.prices[3]});
        // Whole prices need no decimals, so this bar leaves the expected count to the first one.
        input.bars.push_back({"2024-01-03", 11, 12, 10, 11});
        EXPECT_EQ(PriceDecimals(input), c.decimals) << c.name;
    }
}

TEST(PageColumns, Base64AndDeltasReadBack) {
    // Lengths 0 to 6 cover both paddings and the unpadded case: one byte over a multiple of three
    // gives two equals signs, two bytes over give one.
    const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(Base64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), text);
    }
    // The step from INT64_MAX to INT64_MIN does not fit in a signed 64-bit number, so the column
    // has to carry differences that wrap around and still add up to the same values.
    const std::vector<int64_t> values = {
        0, 1, -1, 63, 64, -64, -65, int64_t{1} << 50, 0, INT64_MAX, INT64_MIN, 5, 5, 5};
    EXPECT_EQ(DecodeDeltaColumn(DeltaColumn(values), values.size()), values);
    // Neighbours a little apart take one byte each (the first value, 100, two).
    EXPECT_EQ(DecodeBase64(DeltaColumn({100, 101, 99, 130, 70})).size(), 2u + 4u);
}

}  // namespace

}  // namespace strokeseg::chart

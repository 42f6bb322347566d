// The pieces under the chart: text cleaning, number formatting, round price
// ticks and the choice of date labels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chart_number.h"
#include "chart_text.h"
#include "date_ticks.h"
#include "price_ticks.h"

namespace strokeseg::chart {

namespace {

// Calls the chart's building blocks directly, with no chart rendered. Tables of input and expected
// text cover cleaning and price ticks, and single calls cover escaping, shortening and number
// formatting. The date tests generate bar labels and share Axis, which turns a pixel pitch and a
// bar count into an axis, so that one label list can be tried at several densities.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(CleanText, KeepsValidUtf8AndReplacesEverythingElse) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // Control characters and the noncharacter become a space, while each undecodable byte becomes
    // its own U+FFFD: the three bytes of an encoded surrogate give three. The NUL string passes
    // its length because the literal alone would end at the NUL. The C1 literal is split since b
    // is a hex digit and would join the escape.
    const Case cases[] = {
        {"ascii and CJK", "GOOG \xE8\xB0\xB7\xE6\xAD\x8C", "GOOG \xE8\xB0\xB7\xE6\xAD\x8C"},
        {"four-byte character", "\xF0\x9F\x93\x88", "\xF0\x9F\x93\x88"},
        {"controls and tab", std::string("a\x01\tb\nc\x7f", 7), "a  b c "},
        {"NUL", std::string("a\0b", 3), "a b"},
        {"C1 control",
         "a\xC2\x85"
         "b",
         "a b"},
        {"noncharacter U+FFFE", "a\xEF\xBF\xBE", "a "},
        {"stray continuation", "a\x80z", "a" + kFffd + "z"},
        {"invalid lead", "\xFF\xFE", kFffd + kFffd},
        {"overlong slash", "\xC0\xAF", kFffd + kFffd},
        {"overlong three-byte", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
        {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"cut at the end", "ab\xE2\x82", "ab" + kFffd + kFffd},
        {"cut before ASCII", "\xE2\x82x", kFffd + kFffd + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanText(c.in), c.out);
    }
}

TEST(CleanText, EscapesForXmlAndScript) {
    EXPECT_EQ(XmlEscape("<a href=\"x\">&'\x01"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39; ");
    EXPECT_EQ(ScriptString("a\"b\\c</script>&\xE2\x80\xA8\xE2\x80\xA9\xFF"),
              "\"a\\\"b\\\\c\\u003c/script\\u003e\\u0026\\u2028\\u2029" + kFffd + "\"");
}

TEST(CleanText, ShortensToAWidthAtCharacterBoundaries) {
    const std::string ellipsis = "\xE2\x80\xA6";
    EXPECT_EQ(ShortenToWidth("GOOG", 100.0, 10.0), "GOOG");
    // 0.64 em a narrow character, 1 em a CJK one and the ellipsis itself.
    EXPECT_EQ(ShortenToWidth("abcdefghij", 6.4 * 5 + 10.0, 10.0), "abcde" + ellipsis);
    const std::string cjk = "\xE8\xB0\xB7\xE6\xAD\x8C\xE8\x82\xA1\xE4\xBB\xBD";  // four characters
    // The four characters need 40 px. With 10 px kept for the ellipsis, 25 px remain and hold two;
    // at three bytes each that is the first 6 bytes.
    EXPECT_EQ(ShortenToWidth(cjk, 35.0, 10.0), cjk.substr(0, 6) + ellipsis);
    // Too narrow even for the ellipsis, which is returned all the same.
    EXPECT_EQ(ShortenToWidth(cjk, 5.0, 10.0), ellipsis);
    // The text is cleaned even when it needs no shortening.
    EXPECT_EQ(ShortenToWidth("a\x01\xFF", 100.0, 10.0), "a \xEF\xBF\xBD");
}

TEST(FormatFixed, WritesShortLocaleFreeNumbersAndNeverNaN) {
    EXPECT_EQ(FormatFixed(12.5, 2), "12.5");
    EXPECT_EQ(FormatFixed(100.0, 2), "100");
    // Rounds to minus zero, whose sign must not show.
    EXPECT_EQ(FormatFixed(-0.001, 2), "0");
    EXPECT_EQ(FormatFixed(0.1 + 0.2, 2), "0.3");
    EXPECT_EQ(FormatFixed(std::nan(""), 2), "0");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 2), "0");
    EXPECT_EQ(FormatScriptFloat(104.06f), "104.06");
    EXPECT_EQ(FormatScriptFloat(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(FormatScriptFloat(std::numeric_limits<float>::infinity()), "null");
}

TEST(PriceTicks, RoundStepsAndExactLabels) {
    struct Case {
        double low, high;
        std::vector<std::string> labels;
    };
    // The 8 passed below is a goal, not a limit: a span of 21 gives step 2 and eleven labels, and
    // 0.068 gives step 0.01 and six. Ticks stay inside the range, so 0.011 starts at 0.02. A range
    // of one price, an infinite end or a NaN end gives no ticks.
    const Case cases[] = {
        {0.5, 9.5, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {95.96, 749.0, {"100", "200", "300", "400", "500", "600", "700"}},
        {0.011, 0.079, {"0.02", "0.03", "0.04", "0.05", "0.06", "0.07"}},
        {-12.0, 9.0, {"-12", "-10", "-8", "-6", "-4", "-2", "0", "2", "4", "6", "8"}},
        {1234567.0,
         1234571.0,
         {"1234567", "1234567.5", "1234568", "1234568.5", "1234569", "1234569.5", "1234570",
          "1234570.5", "1234571"}},
        {5.0, 5.0, {}},
        {std::nan(""), 5.0, {}},
        {1.0, std::numeric_limits<double>::infinity(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        const PriceTicks ticks = ChooseRoundTicks(c.low, c.high, 8);
        EXPECT_EQ(ticks.labels, c.labels);
        ASSERT_EQ(ticks.values.size(), ticks.labels.size());
        for (double value : ticks.values) {
            EXPECT_GE(value, c.low);
            EXPECT_LE(value, c.high);
        }
    }
    // Steps far from 1 switch to short scientific labels.
    const PriceTicks tiny = ChooseRoundTicks(1e-12, 9e-12, 8);
    ASSERT_FALSE(tiny.labels.empty());
    EXPECT_EQ(tiny.labels[0], "1e-12");
}

// Counts months from January of the start year, so the division carries into the next year: 2004,
// month 11 and m = 2 give 2004 + 12 / 12 = 2005 and month 12 % 12 + 1 = 1. Days stop at 20, which
// exists in each month.
std::vector<std::string> DailyLabels(int year, int firstMonth, int months) {
    std::vector<std::string> labels;
    for (int m = 0; m < months; ++m) {
        const int month = (firstMonth - 1 + m) % 12 + 1;
        const int y = year + (firstMonth - 1 + m) / 12;
        for (int day = 1; day <= 20; ++day) {
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, month, day);
            labels.push_back(text);
        }
    }
    return labels;
}

// Leaves 10 px at either side of the bars. With pitch 5 and 100 bars the first bar's centre is at
// 12.5 and the right edge at 520.
DateAxisGeometry Axis(double pitch, size_t bars) {
    return {10.0 + pitch / 2, pitch, 0.0, 20.0 + pitch * static_cast<double>(bars), 11.0, 14.0};
}

std::vector<std::string> Texts(const std::vector<DateTick>& ticks) {
    std::vector<std::string> texts;
    for (const DateTick& tick : ticks) texts.push_back(tick.text);
    return texts;
}

TEST(DateTicks, CalendarBoundariesAsFineAsTheWidthAllows) {
    // 20 bars a month: at 6 px a bar the months fit, at 1 px only quarters,
    // at 0.2 px only years.
    const std::vector<std::string> labels = DailyLabels(2004, 11, 27);
    const std::vector<DateTick> months = ChooseDateTicks(labels, Axis(6.0, labels.size()));
    // 27 months give 26 ticks, since a month is labelled where it follows another one and the
    // first has none before it.
    ASSERT_EQ(months.size(), 26u);
    EXPECT_EQ(months[0].text, "2004-12");
    EXPECT_EQ(months[0].bar, 20);
    EXPECT_EQ(months[1].text, "2005-01");
    // A month is 24 px wide here and a quarter 72.
    EXPECT_EQ(Texts(ChooseDateTicks(labels, Axis(1.2, labels.size()))),
              (std::vector<std::string>{"2005-01", "2005-04", "2005-07", "2005-10", "2006-01",
                                        "2006-04", "2006-07", "2006-10", "2007-01"}));
    // A quarter is down to 15 px, and a year takes 60.
    EXPECT_EQ(Texts(ChooseDateTicks(labels, Axis(0.25, labels.size()))),
              (std::vector<std::string>{"2005", "2006", "2007"}));
}

TEST(DateTicks, IntradayBarsShowTimesAndTheDateWhereADayStarts) {
    std::vector<std::string> labels;
    for (const char* day : {"2024-03-01", "2024-03-04"}) {
        for (int bar = 0; bar < 8; ++bar) {
            labels.push_back(std::string(day) + " 1" + std::to_string(bar) + ":00");
        }
    }
    // Wide enough for every time, but a date at a day start takes the room
    // of its neighbours.
    const std::vector<DateTick> ticks = ChooseDateTicks(labels, Axis(60.0, labels.size()));
    std::vector<std::string> texts;
    for (const DateTick& tick : ticks) texts.push_back(std::to_string(tick.bar) + " " + tick.text);
    // The dates at bars 0 and 8 are wider than a 60 px bar, so bars 1, 7 and 9 lose their times;
    // bar 15 has no date beside it and keeps its own.
    EXPECT_EQ(texts, (std::vector<std::string>{"0 2024-03-01 10:00", "2 12:00", "3 13:00",
                                               "4 14:00", "5 15:00", "6 16:00",
                                               "8 2024-03-04 10:00", "10 12:00", "11 13:00",
                                               "12 14:00", "13 15:00", "14 16:00", "15 17:00"}));
}

TEST(DateTicks, OtherLabelsEvenlySpacedAndEdgesKeptInside) {
    std::vector<std::string> labels;
    for (int i = 0; i < 100; ++i) labels.push_back("bar" + std::to_string(i));
    const std::vector<DateTick> ticks = ChooseDateTicks(labels, Axis(5.0, labels.size()));
    ASSERT_GE(ticks.size(), 5u);
    const int step = ticks[1].bar - ticks[0].bar;
    EXPECT_GT(step, 1);
    // The loop starts at the second pair because the first one defined the step.
    for (size_t i = 1; i + 1 < ticks.size(); ++i) EXPECT_EQ(ticks[i + 1].bar - ticks[i].bar, step);
    // The first label would stick out on the left; it moves right instead.
    EXPECT_GT(ticks[0].textX, 10.0 + 2.5);
    EXPECT_GE(ticks[0].textX - EstimateTextWidth(ticks[0].text, 11.0) / 2, 0.0);
    // A label wider than the whole axis is left out.
    EXPECT_TRUE(ChooseDateTicks({std::string(200, 'x')}, Axis(5.0, 1)).empty());
}

}  // namespace

}  // namespace strokeseg::chart

// The readers of the terminal's daily and minute files.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "calendar.h"
#include "price_fixtures.h"
#include "price_readers.h"
#include "price_text.h"
#include "support/series_match.h"

using namespace strokeseg::readers;

namespace {

// Builds record files from known bars, reads them back with ReadDayRecords and ReadMinuteRecords
// and compares the columns bar by bar. ExpectSameBars asserts the number of bars first because it
// then indexes the columns by the fixture's length; a failed ASSERT leaves only this helper, and
// the calling test goes on. Most of the error cases overwrite four bytes of good data through
// Patched, so that the fault sits in a known record. Other tests cover the rounding of scaled
// prices, records of zeros, warnings and the choice of reader by extension.
void ExpectSameBars(const PriceHistory& h, const std::vector<FixtureBar>& bars, bool intraday) {
    ASSERT_EQ(BarCount(h), bars.size());
    EXPECT_EQ(h.intraday, intraday);
    for (size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE("bar " + std::to_string(i));
        EXPECT_EQ(h.date[i], bars[i].date);
        if (intraday) {
            EXPECT_EQ(h.minute[i], bars[i].minute);
        }
        EXPECT_TRUE(SameBits(h.open[i], Hundredths(bars[i].open)));
        EXPECT_TRUE(SameBits(h.high[i], Hundredths(bars[i].high)));
        EXPECT_TRUE(SameBits(h.low[i], Hundredths(bars[i].low)));
        EXPECT_TRUE(SameBits(h.close[i], Hundredths(bars[i].close)));
        EXPECT_EQ(h.volume[i], static_cast<float>(bars[i].volume));
    }
    if (!intraday) {
        EXPECT_TRUE(h.minute.empty());
    }
}

// Turns a float such as NaN into the integer that Patched takes. memcpy is the defined way to do
// it; reading a float through a uint32_t pointer is not.
uint32_t FloatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Every field in its place, and in a file that runs newest first every
// field turned round with the dates.
TEST(TdxRecords, ReadsEveryFieldOfDailyAndMinuteRecords) {
    std::vector<FixtureBar> days = SwingBars(40);
    // From 2000-02-12 on, through the leap day of a year divisible by 400.
    for (size_t i = 0; i < days.size(); ++i) {
        // Bar 16 gets day number 11016, which is 2000-02-29, and bar 17 gets 2000-03-01, so a
        // reader that denied this leap day would refuse the file.
        days[i].date = DateOfDayNumber(11000 + static_cast<int64_t>(i));
    }
    // At 48 bars a day, 100 bars reach into a third day, so the time of day falls back twice while
    // the date moves on.
    const std::vector<FixtureBar> minutes = SwingBars(100, true);
    for (const bool daily : {true, false}) {
        SCOPED_TRACE(daily ? "daily" : "minutes");
        const std::vector<FixtureBar>& bars = daily ? days : minutes;
        const auto read = [daily](const std::vector<FixtureBar>& b) {
            return daily ? ReadDayRecords(DayBytes(b), "f")
                         : ReadMinuteRecords(MinuteBytes(b), "f");
        };
        const PriceRead oldestFirst = read(bars);
        ASSERT_TRUE(ReadOk(oldestFirst)) << oldestFirst.error;
        EXPECT_TRUE(oldestFirst.messages.empty());
        ExpectSameBars(oldestFirst.history, bars, !daily);

        const PriceRead newestFirst = read(std::vector<FixtureBar>(bars.rbegin(), bars.rend()));
        ASSERT_TRUE(ReadOk(newestFirst)) << newestFirst.error;
        EXPECT_EQ(
            newestFirst.messages,
            std::vector<std::string>{"f: note: the bars run newest first; reordered oldest first"});
        ExpectSameBars(newestFirst.history, bars, !daily);
    }
}

// 1234 in a .day file and "12.34" in a CSV file are the same float.
TEST(TdxRecords, IntegerPricesMatchTheirDecimalText) {
    const std::vector<FixtureBar> bars = SwingBars(30);
    const PriceRead day = ReadDayRecords(DayBytes(bars), "f.day");
    const PriceRead csv = ReadCsvPrices(CsvText(bars), "f.csv");
    ASSERT_TRUE(ReadOk(day) && ReadOk(csv)) << day.error << csv.error;
    EXPECT_TRUE(SeriesEqual(day.history.open, csv.history.open));
    EXPECT_TRUE(SeriesEqual(day.history.high, csv.history.high));
    EXPECT_TRUE(SeriesEqual(day.history.low, csv.history.low));
    EXPECT_TRUE(SeriesEqual(day.history.close, csv.history.close));
}

// Above 2^24 the integer itself would be rounded on the way to float; the
// quotient must still be rounded only once.
TEST(TdxRecords, ScaledPricesAreRoundedOnceEvenForLargeIntegers) {
    struct Case {
        int32_t value;
        int32_t scale;
        const char* exact;
    };
    // 16777217 is 2^24 + 1 and becomes 16777216 as a float; divided by 100 that is 167772.16,
    // which lands on 10/64. Floats are 1/64 apart here, and 167772.17 belongs on 11/64. 16777215
    // still fits a float exactly, so plain division is right for it. The smallest int32_t has no
    // positive counterpart in 32 bits, so dropping its sign by negating an int32_t would overflow.
    const Case cases[] = {
        {1234, 100, "12.34"},
        {16777215, 100, "167772.15"},
        {16777217, 100, "167772.17"},  // float(v) / 100 gives 167772.156
        {16777219, 100, "167772.19"},  // float(v) / 100 gives 167772.203
        {-16777219, 100, "-167772.19"},
        {2147483647, 1000, "2147483.647"},
        {std::numeric_limits<int32_t>::min(), 100, "-21474836.48"},
        {123456789, 1, "123456789"},
        {33554433, 1000000000, "0.033554433"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exact);
        float expected = 0.0f;
        // The expected float comes from the decimal text, which from_chars rounds once, so it does
        // not rest on the arithmetic under test.
        std::from_chars(c.exact, c.exact + std::strlen(c.exact), expected);
        EXPECT_TRUE(SameBits(ScaledPrice(c.value, c.scale), expected))
            << ScaledPrice(c.value, c.scale) << " != " << expected;
    }
}

TEST(TdxRecords, PriceScaleDividesDailyPrices) {
    std::vector<FixtureBar> bars = SwingBars(1);
    bars[0].open = 1234;
    // The integer 1234 is 12.34 at the scale of 100 used when none is given, and 1.234 at 1000. A
    // scale such as 50 is refused for the file as a whole, so that error names no record.
    const PriceRead read = ReadDayRecords(DayBytes(bars), "f.day", 1000);
    ASSERT_TRUE(ReadOk(read)) << read.error;
    EXPECT_TRUE(SameBits(read.history.open[0], 1.234f));
    EXPECT_EQ(ReadDayRecords(DayBytes(bars), "f.day", 50).error,
              "f.day: the price scale 50 is not a power of ten from 1 to 1000000000");
}

TEST(TdxRecords, NamesTheRecordAndItsByteOffsetOfEachError) {
    // Five records make 160 bytes. Patched counts records from 0 but the messages count from 1, so
    // index 2 is reported as record 3 at byte 2 * 32 = 64.
    const std::string day = DayBytes(SwingBars(5));
    const std::string minute = MinuteBytes(SwingBars(5, true));
    struct Case {
        const char* name;
        bool daily;
        std::string bytes;
        std::string message;
    };
    // Minute files hold the date in 16 bits as (year - 2004) * 2048 + month * 100 + day: here 17 *
    // 2048 + 1301 = 36117, and 35117 for 2021-03-01. The minutes since midnight are the upper half
    // of the same four bytes, hence the shifts by 16 below.
    const uint16_t thirteenth = (2021 - 2004) * 2048 + 13 * 100 + 1;  // month 13
    const std::string damaged = "; download the data again in the terminal";
    const std::string cutShort =
        "; if it is cut short, download the data again in the terminal; if it is a text file, name "
        "it .csv or give --format csv";
    // The zero date case clears only the date and leaves the other fields, so the record is an
    // error and not a blank one to leave out. The leap day case first sets record 1 to 1900-02-28,
    // a real date, so that the error falls on record 2. 1440 is one past the last minute of a day,
    // 23:59 or 1439. 575 is 09:35, the time that the first minute bar already has.
    const Case cases[] = {
        {"daily size", true, day + "x",
         "f: size 161 bytes is not a whole number of 32-byte records (1 bytes over at byte 160)" +
             cutShort},
        {"minute size", false, minute.substr(0, 70),
         "f: size 70 bytes is not a whole number of 32-byte records (6 bytes over at byte 64)" +
             cutShort},
        {"empty", true, "", "f: no price bars"},
        {"daily impossible date", true, Patched(day, 2, 0, 20210229),
         "f: record 3 at byte 64: impossible date 20210229" + damaged},
        {"daily leap day of a century year not divisible by 400", true,
         Patched(Patched(day, 0, 0, 19000228), 1, 0, 19000229),
         "f: record 2 at byte 32: impossible date 19000229" + damaged},
        {"daily zero date", true, Patched(day, 0, 0, 0),
         "f: record 1 at byte 0: impossible date 0" + damaged},
        {"daily date past the end of the month before", true, Patched(day, 3, 0, 20210332),
         "f: record 4 at byte 96: impossible date 20210332" + damaged},
        {"daily day zero of the month before", true, Patched(day, 2, 0, 20210300),
         "f: record 3 at byte 64: impossible date 20210300" + damaged},
        {"daily date out of order", true, Patched(day, 3, 0, 20210301),
         "f: record 4 at byte 96: 2021-03-01 follows 2021-03-03 in a file that runs oldest first; "
         "sort the bars by date"},
        {"minute impossible date", false, Patched(minute, 1, 0, thirteenth),
         "f: record 2 at byte 32: impossible date 36117 (year 2021, month 13, day 1)" + damaged},
        {"minute impossible time", false, Patched(minute, 4, 0, (1440u << 16) | uint32_t{35117}),
         "f: record 5 at byte 128: impossible time 1440 minutes after midnight" + damaged},
        {"minute price not finite", false,
         Patched(minute, 1, 8, FloatBits(std::numeric_limits<float>::quiet_NaN())),
         "f: record 2 at byte 32: high is not a finite number" + damaged},
        {"minute time repeated", false, Patched(minute, 1, 0, (575u << 16) | uint32_t{35117}),
         "f: record 2 at byte 32: 2021-03-01 09:35 repeats the bar before it; remove one of the "
         "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceRead read =
            c.daily ? ReadDayRecords(c.bytes, "f") : ReadMinuteRecords(c.bytes, "f");
        EXPECT_EQ(read.error, c.message);
        EXPECT_EQ(BarCount(read.history), 0u);
    }
}

// A record of 32 zero bytes holds no bar (the terminal leaves them in some
// files): it is left out with a warning that names it, and the other
// records read as they would without it.
TEST(TdxRecords, LeavesOutRecordsOfAllZerosWithAWarning) {
    const std::string blank(kTdxRecordBytes, '\0');
    for (const bool daily : {true, false}) {
        SCOPED_TRACE(daily ? "daily" : "minutes");
        const std::vector<FixtureBar> bars = SwingBars(40, !daily);
        const std::string bytes = daily ? DayBytes(bars) : MinuteBytes(bars);
        const auto read = [daily](const std::string& b) {
            return daily ? ReadDayRecords(b, "f") : ReadMinuteRecords(b, "f");
        };
        // The blank goes in between good records, where its date of zero would otherwise be
        // refused as impossible.
        const std::string one = bytes.substr(0, 10 * 32) + blank + bytes.substr(10 * 32);
        PriceRead got = read(one);
        ASSERT_TRUE(ReadOk(got)) << got.error;
        ExpectSameBars(got.history, bars, !daily);
        EXPECT_EQ(got.messages, std::vector<std::string>{
                                    "f: warning: 1 record of all zeros left out (record 11 at "
                                    "byte 320); the analysis sees the file without it"});

        got = read(blank + one + blank + blank);
        ASSERT_TRUE(ReadOk(got)) << got.error;
        ExpectSameBars(got.history, bars, !daily);
        EXPECT_EQ(got.messages,
                  std::vector<std::string>{
                      "f: warning: 4 records of all zeros left out (the first: "
                      "record 1 at byte 0); the analysis sees the file without them"});

        // With nothing left once the blanks are out, the read fails, and the count in the message
        // tells such a file from one of no bytes.
        EXPECT_EQ(read(blank + blank).error, "f: no price bars (2 records of all zeros)");
    }
}

TEST(TdxRecords, WarnsOfHighBelowLowWithTheRecord) {
    std::vector<FixtureBar> bars = SwingBars(4);
    // 1000 and 1250 hundredths are printed as 10 and 12.5. One bad bar among four is named by
    // itself, without the advice on swapped columns, and its prices are kept as they stand.
    bars[2].high = 1000;
    bars[2].low = 1250;
    const PriceRead read = ReadDayRecords(DayBytes(bars), "f.day");
    ASSERT_TRUE(ReadOk(read)) << read.error;
    ASSERT_EQ(read.messages.size(), 1u);
    EXPECT_EQ(read.messages[0], "f.day: record 3 at byte 64: warning: high 10 is below low 12.5");
    EXPECT_TRUE(SameBits(read.history.high[2], 10.0f));
}

TEST(PriceFormats, ChoosesTheReaderByExtensionInAnyCase) {
    PriceFormat format = PriceFormat::Csv;
    EXPECT_TRUE(PriceFormatFromName("a/b/SH600000.DAY", &format));
    EXPECT_EQ(format, PriceFormat::Day);
    EXPECT_TRUE(PriceFormatFromName("x.lc1", &format));
    EXPECT_EQ(format, PriceFormat::Minute);
    EXPECT_TRUE(PriceFormatFromName("x.Lc5", &format));
    EXPECT_EQ(format, PriceFormat::Minute);
    EXPECT_TRUE(PriceFormatFromName("prices.csv", &format));
    EXPECT_EQ(format, PriceFormat::Csv);
    // format is already Csv from the check above, so it is set to something else first; otherwise
    // a call that stored nothing would pass.
    format = PriceFormat::Day;
    EXPECT_TRUE(PriceFormatFromName("600000.TXT", &format));  // the terminal's text export
    EXPECT_EQ(format, PriceFormat::Csv);
    EXPECT_FALSE(PriceFormatFromName("notes.doc", &format));
    // A bare "day" has no dot and so no extension, and in the next path the dot belongs to the
    // folder, not to the file's name.
    EXPECT_FALSE(PriceFormatFromName("day", &format));
    EXPECT_FALSE(PriceFormatFromName("folder.day/file", &format));
}

// A fund's file holds thousandths: read at 100 its prices are 10 times too
// high, which its own turnover shows. Read at the right scale, or as a
// stock's file in hundredths, it draws no warning.
TEST(DayRecords, WarnsOfAPriceScaleThatItsTurnoverContradicts) {
    std::vector<FixtureBar> bars = SwingBars(300);
    const std::string stock = DayBytes(bars);
    // The same integers as thousandths are a tenth of the price, and so is
    // the fund's turnover.
    for (FixtureBar& b : bars) b.turnover /= 10.0f;
    const std::string fund = DayBytes(bars);
    EXPECT_EQ(ReadDayRecords(stock, "stock.day").messages, std::vector<std::string>{});
    EXPECT_EQ(ReadDayRecords(fund, "fund.day", 1000).messages, std::vector<std::string>{});
    // At 1000 an integer of 1234 is a price of 1.234, which agrees with the reduced turnover. At
    // the default of 100 it is 12.34, ten times as much, so turnover / volume comes to about 1/10
    // of the close, and the scale to try is 100 * 10 = 1000.
    EXPECT_EQ(ReadDayRecords(fund, "fund.day").messages,
              std::vector<std::string>{
                  "fund.day: warning: turnover / volume is about 1/10 of the close, where 1 or "
                  "100 times is usual: the price scale 100 looks wrong; try --price-scale 1000"});
}

// A turnover that no price scale explains (far off, or not finite) is no
// sign of a wrong scale: no warning.
TEST(DayRecords, SaysNothingOfTheScaleWhenTheTurnoverMakesNoSense) {
    // The first two factors move the turnover by 31 powers of ten, far more than the largest scale
    // of 1000000000 could account for; the last makes it infinite.
    for (const float factor : {1e31f, 1e-31f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(factor);
        std::vector<FixtureBar> bars = SwingBars(300);
        for (FixtureBar& b : bars) b.turnover *= factor;
        const PriceRead read = ReadDayRecords(DayBytes(bars), "f.day");
        ASSERT_TRUE(ReadOk(read)) << read.error;
        EXPECT_EQ(read.messages, std::vector<std::string>{});
    }
}

}  // namespace

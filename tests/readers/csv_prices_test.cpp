// The CSV reader: the forms of files it accepts and the errors it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "calendar.h"
#include "price_readers.h"
#include "price_text.h"
#include "support/series_match.h"

using namespace strokeseg::readers;

namespace {

// Feeds CSV text to ReadCsvPrices and checks the bars, the notes and warnings, and the exact text
// of the errors. Most tests are tables of inputs with their expected results, walked by a loop
// that names the case in a trace before it checks anything. Accepted forms come first, then
// refused files, then odd prices that are kept with a warning. The last two tests go below the
// reader, to ParsePrice and ParseDateText, where a rule on one number or date needs no file around
// it.
struct CsvForm {
    const char* name;
    std::string text;
    bool intraday;
    bool hasClose;
    bool hasVolume;
};

// Every form holds the same two bars: 2021-03-01 1/2/0.5/1.5 volume 10 and
// 2021-03-02 1.25/2.5/1/2 volume 20 (intraday: at 09:30 and 09:35).
TEST(CsvPrices, ReadsEveryAcceptedForm) {
    // The 9 under Adj Close is in no expected column, so taking that column for the close would
    // show. Empty cells past the header's width, as in "10,,", are let through, while a filled one
    // is an error in the table of errors below.
    const std::vector<CsvForm> forms = {
        {"iso dates, commas",
         "date,open,high,low,close,volume\n2021-03-01,1,2,0.5,1.5,10\n"
         "2021-03-02,1.25,2.5,1,2,20\n",
         false, true, true},
        {"semicolons, slashes, any case, any order, other columns",
         "Close;Date;Adj Close;HIGH;Low;Open;Volume\n1.5;2021/03/01;9;2;0.5;1;10\n"
         "2;2021/3/2;9;2.5;1;1.25;20\n",
         false, true, true},
        {"tabs, YYYYMMDD, quotes and spaces around cells",
         "\"date\"\t\"open\"\t\"high\"\t\"low\"\t\"close\"\t\"volume\"\n"
         " 20210301 \t\"1\"\t 2\t\"0.5\" \t1.5\t10\n20210302\t1.25\t2.5\t1\t2\t\"20\"\n",
         false, true, true},
        {"DD-Mon-YY, byte order mark, CRLF, blank lines",
         "\xEF\xBB\xBF\r\ndate,open,high,low,close,volume\r\n01-Mar-21,1,2,0.5,1.5,10\r\n\r\n"
         "2-mar-21,1.25,2.5,1,2,20\r\n  \r\n",
         false, true, true},
        {"no close, no volume", "date,open,high,low\n2021-03-01,1,2,0.5\n2021-03-02,1.25,2.5,1\n",
         false, false, false},
        {"time column",
         "date,time,open,high,low,close,volume\n2021-03-01,9:30,1,2,0.5,1.5,10\n"
         "2021-03-01,09:35,1.25,2.5,1,2,20\n",
         true, true, true},
        {"newest first",
         "date,open,high,low,close,volume\n2021-03-02,1.25,2.5,1,2,20\n"
         "2021-03-01,1,2,0.5,1.5,10\n",
         false, true, true},
        {"CR alone ends the lines (CSV for Macintosh), empty cells past the header's",
         "date,open,high,low,close,volume\r2021-03-01,1,2,0.5,1.5,10,,\r\r"
         "2021-03-02,1.25,2.5,1,2,20, \r",
         false, true, true},
        {"no newline after the last row",
         "date,open,high,low,close,volume\n2021-03-01,1,2,0.5,1.5,10\n2021-03-02,1.25,2.5,1,2,20",
         false, true, true},
        {"CRLF, and a quoted last cell with no line end after it",
         "date,open,high,low,close,volume\r\n2021-03-01,1,2,0.5,1.5,10\r\n"
         "2021-03-02,1.25,2.5,1,2,\"20\"",
         false, true, true},
    };
    for (const CsvForm& form : forms) {
        SCOPED_TRACE(form.name);
        const PriceRead read = ReadCsvPrices(form.text, "f.csv");
        ASSERT_TRUE(ReadOk(read)) << read.error;
        const PriceHistory& h = read.history;
        EXPECT_EQ(h.intraday, form.intraday);
        // The intraday form has both bars on one day, told apart by the minute: 9:30 is 9 * 60 +
        // 30 = 570 and 09:35 is 575. A daily file leaves minute empty and not filled with zeros; a
        // missing close or volume is treated the same way.
        if (form.intraday) {
            EXPECT_EQ(h.date, (std::vector<int32_t>{20210301, 20210301}));
            EXPECT_EQ(h.minute, (std::vector<int16_t>{570, 575}));
        } else {
            EXPECT_EQ(h.date, (std::vector<int32_t>{20210301, 20210302}));
            EXPECT_TRUE(h.minute.empty());
        }
        EXPECT_TRUE(SeriesEqual(h.open, {1.0f, 1.25f}));
        EXPECT_TRUE(SeriesEqual(h.high, {2.0f, 2.5f}));
        EXPECT_TRUE(SeriesEqual(h.low, {0.5f, 1.0f}));
        EXPECT_TRUE(SeriesEqual(
            h.close, form.hasClose ? std::vector<float>{1.5f, 2.0f} : std::vector<float>{}));
        EXPECT_TRUE(SeriesEqual(
            h.volume, form.hasVolume ? std::vector<float>{10.0f, 20.0f} : std::vector<float>{}));
    }
}

TEST(CsvPrices, NotesThatANewestFirstFileWasReordered) {
    const PriceRead read = ReadCsvPrices(
        "date,open,high,low\n2021-03-03,1,2,1\n2021-03-02,1,2,1\n2021-03-01,1,2,1\n", "f.csv");
    ASSERT_TRUE(ReadOk(read)) << read.error;
    EXPECT_EQ(read.history.date, (std::vector<int32_t>{20210301, 20210302, 20210303}));
    ASSERT_EQ(read.messages.size(), 1u);
    EXPECT_EQ(read.messages[0], "f.csv: note: the bars run newest first; reordered oldest first");
}

struct CsvError {
    const char* name;
    std::string text;
    std::string message;  // the whole error
};

TEST(CsvPrices, NamesTheFileAndTheLineOfEachError) {
    const std::string header = "date,open,high,low,close\n";
    // The thousands row splits each of its four prices in two, so 6 cells become 10; read by
    // position it would give an open of 1 and a high of 234.50, which look like prices, hence the
    // check of the count. Without a header the first row sets the width. In both out-of-order
    // cases the first two rows run the same way as the first and last, so the direction is not in
    // doubt. 1e39 is beyond the largest float, about 3.4e38. Printed raw, ESC [2J would clear a
    // terminal.
    const std::vector<CsvError> errors = {
        {"empty file", "", "f.csv: empty file, no header row"},
        {"header only", "\n" + header + "\n", "f.csv: no price bars"},
        {"missing column", "\nDate,Open,Low,Close\n2021-03-01,1,1,1\n",
         "f.csv:2: the header has no high column (it names: date, open, low, close); name the "
         "columns date, open, high and low (close, volume and time are read when present)"},
        {"not a number", header + "2021-03-01,1,2,1,1\n2021-03-02,1,2,abc,1\n",
         "f.csv:3: low is not a number: 'abc'; write it as a number such as 12.34 or remove the "
         "row"},
        {"leading plus", header + "2021-03-01,+1,2,1,1\n",
         "f.csv:2: open is not a number: '+1'; write it as a number such as 12.34 or remove the "
         "row"},
        {"empty cell", header + "2021-03-01,1,,1,1\n",
         "f.csv:2: high is empty; fill it in or remove the row"},
        {"not finite", header + "2021-03-01,1,2,1,nan\n",
         "f.csv:2: close is not a finite number: 'nan'; write it as a number such as 12.34 or "
         "remove the row"},
        {"beyond float", header + "2021-03-01,1,1e39,1,1\n",
         "f.csv:2: high is out of the float range: '1e39'"},
        {"short row", header + "2021-03-01,1,2,1\n",
         "f.csv:2: no close cell (the row has 4 cells, the header 5 or more); complete the row "
         "or remove it"},
        {"impossible date", header + "2021-02-29,1,2,1,1\n",
         "f.csv:2: not a date: '2021-02-29'; write dates as YYYY-MM-DD (also read: YYYY/MM/DD, "
         "YYYY.MM.DD, YYYYMMDD, DD.MM.YYYY, MM/DD/YYYY, DD-Mon-YY)"},
        {"no leap day in 1900, year last", header + "28.02.1900,1,2,1,1\n29.02.1900,1,2,1,1\n",
         "f.csv:3: not a date: '29.02.1900'; write dates as YYYY-MM-DD (also read: YYYY/MM/DD, "
         "YYYY.MM.DD, YYYYMMDD, DD.MM.YYYY, MM/DD/YYYY, DD-Mon-YY)"},
        {"bad time", "date,time,open,high,low\n2021-03-01,24:00,1,2,1\n",
         "f.csv:2: not a time of day at a whole minute: '24:00'; write times as HH:MM"},
        {"open quote", header + "2021-03-01,\"1,2,1,1\n",
         "f.csv:2: a quote is not closed; close it or remove it"},
        {"text after quote", header + "2021-03-01,\"1\"x,2,1,1\n",
         "f.csv:2: text follows a closing quote; put the whole cell in quotes"},
        {"out of order in the middle",
         header +
             "2021-03-01,1,2,1,1\n2021-03-03,1,2,1,1\n2021-03-02,1,2,1,1\n2021-03-04,1,2,1,1\n",
         "f.csv:4: 2021-03-02 follows 2021-03-03 in a file that runs oldest first; sort the bars "
         "by date"},
        {"out of order in a newest-first file",
         header +
             "2021-03-04,1,2,1,1\n2021-03-02,1,2,1,1\n2021-03-03,1,2,1,1\n2021-03-01,1,2,1,1\n",
         "f.csv:4: 2021-03-03 follows 2021-03-02 in a file that runs newest first; sort the bars "
         "by date"},
        {"repeated date", header + "2021-03-01,1,2,1,1\n2021-03-01,1,2,1,1\n",
         "f.csv:3: 2021-03-01 repeats the bar before it; remove one of the two"},
        {"unquoted thousands separators",
         "date,open,high,low,close,volume\n2001-01-02,1,234.50,1,250.00,1,200.00,1,245.00,12345\n",
         "f.csv:2: the row has 10 cells, the header 6: a thousands separator (1,234.50) or a "
         "comma inside a cell shifts the columns; put such a cell in quotes (\"1,234.50\") or "
         "write the number without separators"},
        {"a cell past the header's", "date;open;high;low\n2021-03-01;1;2;1\n2021-03-02;1;2;1;;x\n",
         "f.csv:3: the row has 6 cells, the header 4: a semicolon inside a cell shifts the "
         "columns; put such a cell in quotes"},
        {"a cell past the first row's, no header",
         "2021-03-01\t1\t2\t1\t1\n2021-03-02\t1\t2\t1\t1\t7\n",
         "f.csv:2: the row has 6 cells, the first row 5: a tab inside a cell shifts the columns; "
         "put such a cell in quotes"},
        {"a column named twice", "Date,Open,High,Low,Close,close\n2021-03-01,1,2,1,1,1\n",
         "f.csv:1: the header names the close column twice: 'Close' (column 5) and 'close' "
         "(column 6); rename or remove one of them"},
        {"a column named twice in other words",
         "date,open,high,low,Volume,Vol\n2021-03-01,1,2,1,1,1\n",
         "f.csv:1: the header names the volume column twice: 'Volume' (column 5) and 'Vol' "
         "(column 6); rename or remove one of them"},
        {"control bytes shown escaped", header + "2021-03-01,1,2\x1b[2J,1,1\n",
         "f.csv:2: high is not a number: '2\\x1B[2J'; write it as a number such as 12.34 or remove "
         "the row"},
    };
    for (const CsvError& e : errors) {
        SCOPED_TRACE(e.name);
        const PriceRead read = ReadCsvPrices(e.text, "f.csv");
        EXPECT_EQ(read.error, e.message);
        EXPECT_EQ(BarCount(read.history), 0u);
    }
}

// Writes a header and one row a day in January 2021, so days must not exceed 31. Callers cut the
// text by bytes: the header takes 19 with its line end, and a row takes 12 plus the length of
// prices, such as 21 for "1,1.5,1.5". A change of format here breaks those offsets.
std::string DailyRows(int days, const char* prices) {
    std::string text = "date,open,high,low\n";
    for (int day = 1; day <= days; ++day) {
        text += "2021-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "," + prices +
                "\n";
    }
    return text;
}

// Bars that the analysis takes as they are, but with a warning that names
// them: ten listed, the rest counted; a high below the low on every bar is
// one message that the columns look swapped.
TEST(CsvPrices, WarnsOfOddPricesWithTheLinesAndKeepsTheBars) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"some highs below lows",
         "date,open,high,low\n2020-12-31,1,2,1\n" + DailyRows(14, "1,1,2").substr(19),
         {"f.csv:3: warning: high 1 is below low 2", "f.csv:12: warning: high 1 is below low 2",
          "f.csv: warning: 4 more bars with high below low"}},
        {"high and low swapped",
         DailyRows(14, "1,1,2"),
         {"f.csv: warning: high is below low on all 14 bars: the high and low columns look "
          "swapped; swap them"}},
        {"high and low swapped, days of one price among them",
         DailyRows(12, "1,1,2") + DailyRows(14, "1,1.5,1.5").substr(19 + 12 * 21),
         {"f.csv: warning: high is below low on 12 of 14 bars and above it on none: the high and "
          "low columns look swapped; swap them"}},
        {"prices at or below zero",
         "date,open,high,low\n2021-01-01,1,2,1\n2021-01-04,-1,-0.5,-1.5\n2021-01-05,0,1,0\n",
         {"f.csv:3: warning: low -1.5 is not above 0", "f.csv:4: warning: low 0 is not above 0",
          "f.csv: note: prices at or below 0 are analysed as they are, but a bottom at or below 0 "
          "is no mark for the segment function"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceRead read = ReadCsvPrices(c.text, "f.csv");
        ASSERT_TRUE(ReadOk(read)) << read.error;
        // The expected count is the number of line ends less one for the header, so a dropped bar
        // would show. This needs texts without blank lines and with a line end after the last row.
        EXPECT_EQ(BarCount(read.history),
                  static_cast<size_t>(std::count(c.text.begin(), c.text.end(), '\n') - 1));
        ASSERT_GE(read.messages.size(), c.messages.size());
        EXPECT_EQ(read.messages.front(), c.messages.front());
        EXPECT_EQ(read.messages.back(), c.messages.back());
        if (c.messages.size() == 3) {
            EXPECT_EQ(read.messages[read.messages.size() - 2], c.messages[1]);
        }
    }
}

// Decimal text goes to the nearest float in one rounding. Through double,
// these two would both land on the midpoint between 1 and the next float and
// round to 1.
TEST(CsvPrices, RoundsDecimalTextOnceToTheNearestFloat) {
    struct Case {
        const char* text;
        float expected;
    };
    // The next float after 1 is 1 + 2^-23, and the midpoint between them is 1 + 2^-24 =
    // 1.000000059604644775390625. The first long text lies just above it and must go up; the
    // second lies just below and must go to 1. Near 167772 floats are 1/64 apart, so 167772.17
    // goes to 167772 + 11/64.
    const float above = std::nextafter(1.0f, 2.0f);
    const Case cases[] = {
        {"12.34", 1234.0f / 100.0f},
        {"1.000000059604644775390625001", above},
        {"1.0000000596046447753906249", 1.0f},
        {"167772.17", 167772.171875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::string("date,open,high,low\n2021-03-01,") + c.text + ",2,1\n";
        const PriceRead read = ReadCsvPrices(text, "f.csv");
        ASSERT_TRUE(ReadOk(read)) << read.error;
        EXPECT_TRUE(SeriesEqual(read.history.open, {c.expected}));
    }
    // Checks the test itself: strtod gives exactly the midpoint, and the cast then settles the tie
    // on the even neighbour, 1, so a reader that went through double would fail the first long
    // text.
    EXPECT_EQ(static_cast<float>(std::strtod("1.000000059604644775390625001", nullptr)), 1.0f)
        << "the case no longer tells one rounding from two";
}

// Plain decimals take a quicker way than from_chars; either way the float and
// the verdict must be what from_chars gives.
TEST(CsvPrices, NumberTextReadsAsFromCharsReadsIt) {
    auto expect = [](const std::string& text) {
        float expected = 0.0f;
        const char* end = text.data() + text.size();
        // from_chars stops at the first character it cannot use, so a text counts as a number only
        // if the stop is at its end: "1.2.3" stops after 1.2 and "0x10" after 0. It takes neither
        // a leading space nor a plus. It does read inf and nan, which isfinite then turns down.
        const auto result = std::from_chars(text.data(), end, expected);
        const bool whole = !text.empty() && result.ec == std::errc() && result.ptr == end &&
                           std::isfinite(expected);
        float value = 0.0f;
        const NumberStatus status = ParsePrice(text, &value);
        EXPECT_EQ(status == NumberStatus::Ok, whole) << "'" << text << "'";
        if (whole && status == NumberStatus::Ok) {
            EXPECT_TRUE(SeriesEqual({value}, {expected})) << "'" << text << "'";
        }
    };
    // These texts sit at the edges of plain decimals: digits on one side of the point or on none,
    // leading zeros, seven and eight digits, and an exponent. 16777217 is 2^24 + 1, the first
    // whole number that no float holds; it is a tie and goes to 16777216.
    for (const char* text :
         {"0",         "-0",       "-0.00",   "5.",       ".5",       "-.5",       ".",
          "-",         "--1",      "+1",      "1.2.3",    "1e2",      " 1",        "1 ",
          "0000012",   "00000012", "9999999", "99999999", "16777217", "1677721.7", "0.0000001",
          "123456.78", "inf",      "nan",     "0x10",     "12,5"}) {
        expect(text);
    }
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 engine(11);
    auto random = [&engine] { return static_cast<unsigned>(engine()); };
    for (int i = 0; i < 300000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const unsigned digits = 1 + random() % 9;
        // point runs from 0 to digits + 1, but the loop below ends at digits - 1, so the two
        // highest values give whole numbers. With 3 digits, 0 gives ".ddd", 1 "d.dd", 2 "dd.d",
        // and 3 or 4 no point. A point at the end cannot come up here; "5." in the list above
        // covers it.
        const unsigned point = random() % (digits + 2);
        for (unsigned d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        expect(text);
    }
}

TEST(Calendar, ParsesTheDateFormsAndRefusesImpossibleDates) {
    struct Case {
        const char* text;
        int32_t expected;  // 0: refused
    };
    // Two-digit years divide between 68 and 69: 68 is read as 2068, 69 as 1969 and 00 as 2000. A
    // month or day may have one digit but not three, both separators must be the same, and a month
    // name has three letters. 1900 has no leap day, being divisible by 100 but not by 400; 2000
    // has one.
    const Case cases[] = {
        {"2000-02-29", 20000229}, {"1900-02-29", 0},
        {"2023-02-29", 0},        {"2024/2/29", 20240229},
        {"20241231", 20241231},   {"20241301", 0},
        {"29-Feb-00", 20000229},  {"01-Jan-69", 19690101},
        {"31-Dec-68", 20681231},  {"19-sep-2003", 20030919},
        {"2004-08-19x", 0},       {"200408190", 0},
        {"2004-08/19", 0},        {"2004-008-19", 0},
        {"32-Jan-04", 0},         {"", 0},
        {"0999-01-01", 0},        {"19-Sept-03", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from 0 for each case exposes a parser that returns true without storing a date.
        int32_t date = 0;
        EXPECT_EQ(ParseDateText(c.text, &date), c.expected != 0);
        if (c.expected != 0) {
            EXPECT_EQ(date, c.expected);
        }
    }
}

}  // namespace

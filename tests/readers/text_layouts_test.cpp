// The text layouts that price files come in, each written from the same
// known bars: every one must give the bars of the plain CSV, bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "calendar.h"
#include "csv_prices.h"
#include "price_fixtures.h"
#include "support/series_match.h"

using namespace strokeseg::readers;

namespace {

// hundredths as decimal text with the given decimal mark, and with the other
// mark between thousands when grouped.
std::string Price(int32_t hundredths, char decimalMark = '.', bool grouped = false) {
    const int32_t whole = std::abs(hundredths) / 100;
    std::string digits = std::to_string(whole);
    if (grouped) {
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
            digits.insert(static_cast<size_t>(at), 1, decimalMark == '.' ? ',' : '.');
        }
    }
    char cents[8];
    std::snprintf(cents, sizeof cents, "%c%02d", decimalMark, std::abs(hundredths) % 100);
    return (hundredths < 0 ? "-" : "") + digits + cents;
}

std::string Date(int32_t d, const char* form) {
    char text[16];
    const int y = d / 10000, m = d / 100 % 100, day = d % 100;
    const std::string f = form;
    if (f == "Y/M/D") std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, day);
    if (f == "Y.M.D") std::snprintf(text, sizeof text, "%04d.%02d.%02d", y, m, day);
    if (f == "D.M.Y") std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, m, y);
    if (f == "M/D/Y") std::snprintf(text, sizeof text, "%d/%d/%04d", m, day, y);
    return text;
}

std::string Time(int16_t minute, const char* suffix = "") { return FormatTime(minute) + suffix; }

struct Layout {
    const char* name;
    bool intraday;
    // Prices in hundredths are multiplied by this before writing, so that
    // thousands separators show.
    int32_t scale;
    std::string before;  // title and header lines
    std::function<std::string(const FixtureBar&)> row;
    std::string after;  // footer lines
    std::vector<std::string> notes;
};

std::vector<FixtureBar> Scaled(std::vector<FixtureBar> bars, int32_t scale) {
    for (FixtureBar& b : bars) {
        for (int32_t* price : {&b.open, &b.high, &b.low, &b.close}) *price *= scale;
    }
    return bars;
}

std::string Join(const std::vector<std::string>& cells, const char* separator) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) line += (i ? separator : "") + cells[i];
    return line + "\r\n";
}

std::vector<Layout> Layouts() {
    const auto prices = [](const FixtureBar& b, char mark = '.', bool grouped = false) {
        return std::vector<std::string>{Price(b.open, mark, grouped), Price(b.high, mark, grouped),
                                        Price(b.low, mark, grouped), Price(b.close, mark, grouped)};
    };
    const auto with = [](std::vector<std::string> front, const std::vector<std::string>& more) {
        front.insert(front.end(), more.begin(), more.end());
        return front;
    };
    return {
        {"terminal export, GBK, tabs",
         false,
         1,
         // 600000 浦发银行 日线 前复权 / 日期 开盘 最高 最低 收盘 成交量 成交额
         "600000 \xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 \xC8\xD5\xCF\xDF \xC7\xB0\xB8\xB4\xC8\xA8\r\n"
         "      \xC8\xD5\xC6\xDA\t    \xBF\xAA\xC5\xCC\t    \xD7\xEE\xB8\xDF\t    "
         "\xD7\xEE\xB5\xCD\t"
         "    \xCA\xD5\xC5\xCC\t    \xB3\xC9\xBD\xBB\xC1\xBF\t    \xB3\xC9\xBD\xBB\xB6\xEE\r\n",
         [&](const FixtureBar& b) {
             return Join(with(with({Date(b.date, "Y/M/D")}, prices(b)),
                              {std::to_string(b.volume), "150000000.00"}),
                         "\t");
         },
         // 数据来源:通达信
         "\xCA\xFD\xBE\xDD\xC0\xB4\xD4\xB4:\xCD\xA8\xB4\xEF\xD0\xC5\r\n",
         {}},
        {"terminal export, UTF-8, commas, minutes",
         true,
         1,
         "600000 浦发银行 5分钟线 不复权\r\n日期,时间,开盘,最高,最低,收盘,成交量,成交额\r\n",
         [&](const FixtureBar& b) {
             char hhmm[8];
             std::snprintf(hhmm, sizeof hhmm, "%02d%02d", b.minute / 60, b.minute % 60);
             return Join(with(with({Date(b.date, "Y/M/D"), hhmm}, prices(b)),
                              {std::to_string(b.volume), "150000000.00"}),
                         ",");
         },
         "数据来源:通达信\r\n",
         {}},
        {"MetaTrader 5 export",
         true,
         1,
         "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\n",
         [&](const FixtureBar& b) {
             return Join(with(with({Date(b.date, "Y.M.D"), Time(b.minute, ":00")}, prices(b)),
                              {"17", std::to_string(b.volume), "2"}),
                         "\t");
         },
         "",
         {}},
        {"MetaTrader 4 history, no header",
         true,
         1,
         "",
         [&](const FixtureBar& b) {
             return Join(with(with({Date(b.date, "Y.M.D"), Time(b.minute)}, prices(b)),
                              {std::to_string(b.volume)}),
                         ",");
         },
         "",
         {"f.csv: note: no header row; the columns are read as date, time, open, high, low, "
          "close, volume"}},
        {"European, semicolons and decimal commas",
         false,
         1,
         "Date;Open;High;Low;Close;Volume\n",
         [&](const FixtureBar& b) {
             return Join(
                 with(with({Date(b.date, "D.M.Y")}, prices(b, ',')), {std::to_string(b.volume)}),
                 ";");
         },
         "",
         {"f.csv: note: prices are read with decimal commas",
          "f.csv: note: dates are read as DD.MM.YYYY (line 14 has 13 first)"}},
        {"quoted thousands, US dates",
         false,
         100,
         "Date,Open,High,Low,Close,Volume\n",
         [&](const FixtureBar& b) {
             std::vector<std::string> cells = {Date(b.date, "M/D/Y")};
             for (const std::string& p : prices(b, '.', true)) cells.push_back('"' + p + '"');
             cells.push_back(std::to_string(b.volume));
             return Join(cells, ",");
         },
         "",
         {"f.csv: note: dates are read as MM/DD/YYYY (line 14 has 13 second)"}},
        {"Yahoo, with a row of nulls",
         false,
         1,
         "Date,Open,High,Low,Close,Adj Close,Volume\n",
         [&](const FixtureBar& b) {
             std::string row =
                 b.date == 20210305 ? "2021-03-04,null,null,null,null,null,null\n" : "";
             return row + Join(with(with({FormatDate(b.date)}, prices(b)),
                                    {Price(b.close - 7), std::to_string(b.volume)}),
                               ",");
         },
         "",
         {"f.csv: note: 1 rows of null prices left out (the first at line 6)"}},
        {"one Datetime column with a UTC offset",
         true,
         1,
         "Datetime,Open,High,Low,Close,Volume\n",
         [&](const FixtureBar& b) {
             return Join(
                 with(with({FormatDate(b.date) + " " + Time(b.minute, ":00-05:00")}, prices(b)),
                      {std::to_string(b.volume)}),
                 ",");
         },
         "",
         {}},
    };
}

void ExpectSameHistory(const PriceHistory& got, const PriceHistory& want) {
    EXPECT_EQ(got.intraday, want.intraday);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.minute, want.minute);
    EXPECT_TRUE(SeriesEqual(got.open, want.open));
    EXPECT_TRUE(SeriesEqual(got.high, want.high));
    EXPECT_TRUE(SeriesEqual(got.low, want.low));
    EXPECT_TRUE(SeriesEqual(got.close, want.close));
    EXPECT_TRUE(SeriesEqual(got.volume, want.volume));
}

TEST(TextLayouts, GiveTheBarsOfThePlainCsv) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const std::vector<FixtureBar> bars = Scaled(SwingBars(60, layout.intraday), layout.scale);
        const PriceRead plain = ReadCsvPrices(CsvText(bars, layout.intraday), "plain.csv");
        ASSERT_TRUE(ReadOk(plain)) << plain.error;

        std::string text = layout.before;
        for (const FixtureBar& b : bars) text += layout.row(b);
        text += layout.after;
        const PriceRead read = ReadCsvPrices(text, "f.csv");
        ASSERT_TRUE(ReadOk(read)) << read.error;
        ExpectSameHistory(read.history, plain.history);
        EXPECT_EQ(read.messages, layout.notes);
    }
}

// A day and a month of 12 or less could be either way round: the note says
// which was chosen and how to write dates that are not.
TEST(TextLayouts, YearLastDatesAreDecidedByTheWholeColumn) {
    struct Case {
        const char* name;
        std::string rows;
        std::vector<int32_t> dates;
        std::string message;  // the note, or the error
    };
    const std::string header = "date,open,high,low\n";
    const std::vector<Case> cases = {
        {"slashes, undecided: month first",
         "03/04/2021,1,2,1\n04/04/2021,1,2,1\n",
         {20210304, 20210404},
         "f.csv: note: dates are read as MM/DD/YYYY: no day above 12 tells day and month apart; "
         "write the dates as YYYY-MM-DD if they are DD/MM/YYYY"},
        {"slashes, a late day decides: day first",
         "03/04/2021,1,2,1\n04/04/2021,1,2,1\n25/04/2021,1,2,1\n",
         {20210403, 20210404, 20210425},
         "f.csv: note: dates are read as DD/MM/YYYY (line 4 has 25 first)"},
        {"dots, undecided: day first",
         "03.04.2021,1,2,1\n04.04.2021,1,2,1\n",
         {20210403, 20210404},
         "f.csv: note: dates are read as DD.MM.YYYY: no day above 12 tells day and month apart; "
         "write the dates as YYYY-MM-DD if they are MM.DD.YYYY"},
        {"both ways in one file",
         "13/04/2021,1,2,1\n04/14/2021,1,2,1\n",
         {},
         "f.csv:3: the dates mix day first (line 2: 13 first) and month first (14 second); "
         "write them as YYYY-MM-DD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceRead read = ReadCsvPrices(header + c.rows, "f.csv");
        if (c.dates.empty()) {
            EXPECT_EQ(read.error, c.message);
            continue;
        }
        ASSERT_TRUE(ReadOk(read)) << read.error;
        EXPECT_EQ(read.history.date, c.dates);
        ASSERT_EQ(read.messages.size(), 1u);
        EXPECT_EQ(read.messages[0], c.message);
    }
}

// One empty volume cell does not cost the file: it reads as 0 with a note.
// An empty price does, with the line and what to do.
TEST(TextLayouts, EmptyCellsInOptionalAndRequiredColumns) {
    const std::string header = "date,open,high,low,close,volume\n";
    const PriceRead read =
        ReadCsvPrices(header + "2021-03-01,1,2,1,1.5,10\n2021-03-02,1,2,1,1.5,\n", "f.csv");
    ASSERT_TRUE(ReadOk(read)) << read.error;
    EXPECT_TRUE(SeriesEqual(read.history.volume, {10.0f, 0.0f}));
    EXPECT_EQ(read.messages,
              std::vector<std::string>{
                  "f.csv: note: 1 empty volume cells read as 0 (the first at line 3)"});

    EXPECT_EQ(ReadCsvPrices(header + "2021-03-01,1,2,1,,10\n", "f.csv").error,
              "f.csv:2: close is empty; fill it in or remove the row");
}

// What the readers must still refuse, with the place and what to change.
TEST(TextLayouts, RefusesWhatNoLayoutExplains) {
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"no header among short lines", "prices\nfrom somewhere\n",
         "f.csv:1: no header row: no line names the columns date, open, high and low (separated "
         "by commas, semicolons or tabs)"},
        {"a cut-off last row is no footer", "date,open,high,low\n2021-03-01,1,2,1\n2021-03-02,1\n",
         "f.csv:3: no high cell (the row has 2 cells, the header 4 or more)"},
        {"grouping in the wrong place", "date,open,high,low\n2021-03-01,\"1,23.5\",2,1\n",
         "f.csv:2: open is not a number: '1,23.5'"},
        {"seconds that are not 0", "date,time,open,high,low\n2021-03-01,09:30:15,1,2,1\n",
         "f.csv:2: not a time of day at a whole minute: '09:30:15'; write times as HH:MM"},
        {"some nulls in a row", "date,open,high,low\n2021-03-01,1,null,1\n",
         "f.csv:2: high is not a number: 'null'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadCsvPrices(c.text, "f.csv").error, c.error);
    }
}

}  // namespace

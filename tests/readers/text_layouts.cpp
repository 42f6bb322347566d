/*
 * Turns known bars into the text of many price file layouts, along with the notes a reader should
 * give for each. Small helpers write a price, date, time or count as one cell, and the row
 * functions in the layout table join those cells in the column order of their header. LayoutText
 * then puts header, rows and footer together. It does not apply a layout's scale, so the bars have
 * to go through Scaled first, and whatever they are compared with must come from the same scaled
 * bars.
 */
#include "text_layouts.h"

#include <cstdio>
#include <cstdlib>

#include "calendar.h"

using namespace strokeseg::readers;

namespace {

// hundredths as decimal text with the given decimal mark, and with the other
// mark between thousands when grouped.
std::string Price(int32_t hundredths, char decimalMark = '.', bool grouped = false) {
    // The sign is dropped here and put back from hundredths at the end, not from whole: -5 has a
    // whole part of 0 and still comes out as -0.05.
    const int32_t whole = std::abs(hundredths) / 100;
    std::string digits = std::to_string(whole);
    if (grouped) {
        // Works from the right, so an inserted mark never shifts a position still to come. For
        // 1234567 hundredths the digits are 12345, the one mark goes in at 2, and the result is
        // 12,345.67.
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
            digits.insert(static_cast<size_t>(at), 1, decimalMark == '.' ? ',' : '.');
        }
    }
    char cents[8];
    std::snprintf(cents, sizeof cents, "%c%02d", decimalMark, std::abs(hundredths) % 100);
    return (hundredths < 0 ? "-" : "") + digits + cents;
}

// Takes the date as a yyyymmdd number: 20210305 gives 2021, 3 and 5. The form has to be one of the
// four spelled out below, since text is filled only by a match.
std::string Date(int32_t d, const char* form) {
    char text[16];
    const int y = d / 10000, m = d / 100 % 100, day = d % 100;
    const std::string f = form;
    if (f == "Y/M/D") std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, day);
    if (f == "Y.M.D") std::snprintf(text, sizeof text, "%04d.%02d.%02d", y, m, day);
    if (f == "D.M.Y") std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, m, y);
    // The one form without leading zeros for month and day: 20210305 becomes 3/5/2021.
    if (f == "M/D/Y") std::snprintf(text, sizeof text, "%d/%d/%04d", m, day, y);
    return text;
}

// A count as investing.com writes it: thousands with a K suffix.
std::string Thousands(int32_t count) {
    char text[24];
    // Three decimals keep the count exact, so nothing is lost to rounding: 12345 becomes 12.345K
    // and 950 becomes 0.950K.
    std::snprintf(text, sizeof text, "%d.%03dK", count / 1000, count % 1000);
    return text;
}

// The suffix carries what a layout writes after the minute, such as seconds or seconds with a UTC
// offset.
std::string Time(int16_t minute, const char* suffix = "") { return FormatTime(minute) + suffix; }

// Rows end in CR LF whatever the header ends in. Several layouts end their header in a bare LF, so
// their text mixes both line endings.
std::string Join(const std::vector<std::string>& cells, const char* separator) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) line += (i ? separator : "") + cells[i];
    return line + "\r\n";
}

}  // namespace

// Works on its own copy, so the caller's bars stay as they were. Volumes are not scaled.
std::vector<FixtureBar> Scaled(std::vector<FixtureBar> bars, int32_t scale) {
    for (FixtureBar& b : bars) {
        for (int32_t* price : {&b.open, &b.high, &b.low, &b.close}) *price *= scale;
    }
    return bars;
}

std::vector<TextLayout> TextLayouts() {
    // Gives the cells in the order open, high, low, close. Layouts with another order call Price
    // for each column instead.
    const auto prices = [](const FixtureBar& b, char mark = '.', bool grouped = false) {
        return std::vector<std::string>{Price(b.open, mark, grouped), Price(b.high, mark, grouped),
                                        Price(b.low, mark, grouped), Price(b.close, mark, grouped)};
    };
    // Appends more to a copy of front, so calls can be nested to build a row from left to right.
    const auto with = [](std::vector<std::string> front, const std::vector<std::string>& more) {
        front.insert(front.end(), more.begin(), more.end());
        return front;
    };
    // Semicolons, decimal commas and dates day first.
    const auto european = [=](bool grouped) {
        // The returned function is kept in the table after this call has ended, so it and the
        // other row functions capture the helpers and the grouped flag by value. References to
        // these locals would dangle.
        return [=](const FixtureBar& b) {
            return Join(with(with({Date(b.date, "D.M.Y")}, prices(b, ',', grouped)),
                             {std::to_string(b.volume)}),
                        ";");
        };
    };
    const std::vector<std::string> europeanNotes = {
        "f.csv: note: prices are read with decimal commas",
        "f.csv: note: dates are read as DD.MM.YYYY (line 14 has 13 first)"};
    // A scale of 100 turns 1050 hundredths into 105000, written 1,050.00, so the grouping mark
    // appears. The German headers split their literals after the umlaut because the f or c that
    // follows is a hex digit and would be taken into the escape.
    return {
        {"terminal export, GBK, tabs",
         "600000.txt",
         false,
         1,
         // 600000 浦发银行 日线 前复权 / 日期 开盘 最高 最低 收盘 成交量 成交额
         "600000 \xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 \xC8\xD5\xCF\xDF \xC7\xB0\xB8\xB4\xC8\xA8\r\n"
         "      \xC8\xD5\xC6\xDA\t    \xBF\xAA\xC5\xCC\t    \xD7\xEE\xB8\xDF\t    "
         "\xD7\xEE\xB5\xCD\t"
         "    \xCA\xD5\xC5\xCC\t    \xB3\xC9\xBD\xBB\xC1\xBF\t    \xB3\xC9\xBD\xBB\xB6\xEE\r\n",
         [=](const FixtureBar& b) {
             // The last cell is a constant that only fills the amount column; it is not worked out
             // from the bar.
             return Join(with(with({Date(b.date, "Y/M/D")}, prices(b)),
                              {std::to_string(b.volume), "150000000.00"}),
                         "\t");
         },
         // 数据来源:通达信
         "\xCA\xFD\xBE\xDD\xC0\xB4\xD4\xB4:\xCD\xA8\xB4\xEF\xD0\xC5\r\n",
         {}},
        {"terminal export, UTF-8, commas, minutes",
         "600000-5min.txt",
         true,
         1,
         "600000 浦发银行 5分钟线 不复权\r\n日期,时间,开盘,最高,最低,收盘,成交量,成交额\r\n",
         [=](const FixtureBar& b) {
             char hhmm[8];
             // Hours and minutes without a colon: minute 575 is written as 0935.
             std::snprintf(hhmm, sizeof hhmm, "%02d%02d", b.minute / 60, b.minute % 60);
             return Join(with(with({Date(b.date, "Y/M/D"), hhmm}, prices(b)),
                              {std::to_string(b.volume), "150000000.00"}),
                         ",");
         },
         "数据来源:通达信\r\n",
         {}},
        {"MetaTrader 5 export",
         "EURUSD_M5.csv",
         true,
         1,
         "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\n",
         [=](const FixtureBar& b) {
             // The bar's volume goes under VOL, with a constant 17 under TICKVOL. A reader that
             // took the ticks although VOL is filled would get 17 on each row.
             return Join(with(with({Date(b.date, "Y.M.D"), Time(b.minute, ":00")}, prices(b)),
                              {"17", std::to_string(b.volume), "2"}),
                         "\t");
         },
         "",
         {}},
        {"MetaTrader 4 history, no header",
         "EURUSD5.csv",
         true,
         1,
         "",
         [=](const FixtureBar& b) {
             // With no header line, the order of the cells is all that tells the columns apart,
             // and it has to match the order named in the note.
             return Join(with(with({Date(b.date, "Y.M.D"), Time(b.minute)}, prices(b)),
                              {std::to_string(b.volume)}),
                         ",");
         },
         "",
         {"f.csv: note: no header row; the columns are read as date, time, open, high, low, "
          "close, volume"}},
        {"European, semicolons and decimal commas", "eu.csv", false, 1,
         "Date;Open;High;Low;Close;Volume\n", european(false), "", europeanNotes},
        {"quoted thousands, US dates",
         "us.csv",
         false,
         100,
         "Date,Open,High,Low,Close,Volume\n",
         [=](const FixtureBar& b) {
             std::vector<std::string> cells = {Date(b.date, "M/D/Y")};
             // The grouping comma is also the separator, so each price needs quotes: 1,050.00
             // would otherwise split into two cells.
             for (const std::string& p : prices(b, '.', true)) cells.push_back('"' + p + '"');
             cells.push_back(std::to_string(b.volume));
             return Join(cells, ",");
         },
         "",
         {"f.csv: note: dates are read as MM/DD/YYYY (line 14 has 13 second)"}},
        {"Yahoo, with a row of nulls",
         "yahoo.csv",
         false,
         1,
         "Date,Open,High,Low,Close,Adj Close,Volume\n",
         [=](const FixtureBar& b) {
             std::string row =
                 b.date == 20210305 ? "2021-03-04,null,null,null,null,null,null\n" : "";
             return row + Join(with(with({FormatDate(b.date)}, prices(b)),
                                    {Price(b.close - 7), std::to_string(b.volume)}),
                               ",");
         },
         "",
         {"f.csv: note: 1 row of null prices left out (line 6)"}},
        {"data site export, UTF-8, columns in another order",
         "163.csv",
         false,
         1,
         "日期,股票代码,名称,收盘价,最高价,最低价,开盘价,前收盘,成交量,成交金额\n",
         [=](const FixtureBar& b) {
             // The close comes first among the prices and the open last, so reading by position
             // would swap them. The previous close is 3 hundredths off the close to tell those two
             // apart.
             return Join({FormatDate(b.date), "'600000", "浦发银行", Price(b.close), Price(b.high),
                          Price(b.low), Price(b.open), Price(b.close - 3), std::to_string(b.volume),
                          "150000000.00"},
                         ",");
         },
         "",
         {}},
        {"data site export, GBK, a unit after the volume",
         "sina.csv",
         false,
         1,
         // 日期,开盘价,最高价,最低价,收盘价,成交量(手),成交额
         "\xC8\xD5\xC6\xDA,\xBF\xAA\xC5\xCC\xBC\xDB,\xD7\xEE\xB8\xDF\xBC\xDB,"
         "\xD7\xEE\xB5\xCD\xBC\xDB,\xCA\xD5\xC5\xCC\xBC\xDB,"
         "\xB3\xC9\xBD\xBB\xC1\xBF(\xCA\xD6),\xB3\xC9\xBD\xBB\xB6\xEE\n",
         [=](const FixtureBar& b) {
             // The volume is written just as the bar holds it; the unit in the header does not
             // change the number.
             return Join(with(with({FormatDate(b.date)}, prices(b)),
                              {std::to_string(b.volume), "150000000.00"}),
                         ",");
         },
         "",
         {}},
        {"German, with an umlaut in UTF-8", "de.csv", false, 1,
         "Datum;Er\xC3\xB6"
         "ffnung;Hoch;Tief;Schlusskurs;Volumen\n",
         european(false), "", europeanNotes},
        {"German in Latin-1, thousands grouped with dots", "de-latin1.csv", false, 100,
         "Datum;Er\xF6"
         "ffnung;Tageshoch;Tagestief;Schluss;Volumen (St\xFC"
         "ck)\n",
         european(true), "", europeanNotes},
        {"investing.com: Price is the close, Vol. in thousands",
         "investing.csv",
         false,
         100,
         "\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n",
         [=](const FixtureBar& b) {
             std::vector<std::string> cells = {'"' + Date(b.date, "M/D/Y") + '"'};
             // Follows the header, where the close stands under Price, ahead of the open.
             for (const int32_t p : {b.close, b.open, b.high, b.low}) {
                 cells.push_back('"' + Price(p, '.', true) + '"');
             }
             cells.push_back('"' + Thousands(b.volume) + '"');
             cells.push_back("\"-0.52%\"");
             return Join(cells, ",");
         },
         "",
         {"f.csv: note: dates are read as MM/DD/YYYY (line 14 has 13 second)"}},
        {"MetaTrader 5 FX export: no traded volume, ticks instead",
         "EURUSD_H1.csv",
         true,
         1,
         "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\n",
         [=](const FixtureBar& b) {
             // The reverse of the earlier MetaTrader 5 layout: VOL is 0 throughout and the bar's
             // volume stands under TICKVOL, which the note has to report.
             return Join(with(with({Date(b.date, "Y.M.D"), Time(b.minute, ":00")}, prices(b)),
                              {std::to_string(b.volume), "0", "2"}),
                         "\t");
         },
         "",
         {"f.csv: note: the volume column is 0 on every row; the volume is the tick volume"}},
        {"one Datetime column with a UTC offset",
         "yahoo-intraday.csv",
         true,
         1,
         "Datetime,Open,High,Low,Close,Volume\n",
         [=](const FixtureBar& b) {
             // The time before the offset is the bar's own minute, so a reader that shifted it by
             // the five hours would no longer match.
             return Join(
                 with(with({FormatDate(b.date) + " " + Time(b.minute, ":00-05:00")}, prices(b)),
                      {std::to_string(b.volume)}),
                 ",");
         },
         "",
         {}},
    };
}

std::string LayoutText(const TextLayout& layout, const std::vector<FixtureBar>& bars) {
    std::string text = layout.before;
    // Nothing is put between the parts, so the header text and each row must bring their own line
    // ends.
    for (const FixtureBar& b : bars) text += layout.row(b);
    return text + layout.after;
}

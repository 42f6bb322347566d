// The text layouts that price files come in, each written from the same
// known bars: every one must give the bars of the plain CSV, bit for bit.
#include "text_layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar.h"
#include "csv_prices.h"
#include "history_match.h"
#include "price_fixtures.h"
#include "support/series_match.h"

using namespace strokeseg::readers;

namespace {

// Compares two reads by the same reader, one of the plain CSV and one of the layout's text. No bar
// values are spelled out here, so a mistake that both reads share would not show.
TEST(TextLayouts, GiveTheBarsOfThePlainCsv) {
    for (const TextLayout& layout : TextLayouts()) {
        SCOPED_TRACE(layout.name);
        // Both texts are written from these scaled bars, so the layout's scale cancels out in the
        // comparison.
        const std::vector<FixtureBar> bars = Scaled(SwingBars(60, layout.intraday), layout.scale);
        const PriceRead plain = ReadCsvPrices(CsvText(bars, layout.intraday), "plain.csv");
        // A failed ASSERT leaves the whole test, so the layouts after it are not tried; the trace
        // names the one that failed.
        ASSERT_TRUE(ReadOk(plain)) << plain.error;

        // The text is read under the name f.csv rather than the layout's fileName, because the
        // expected notes begin with that name.
        const PriceRead read = ReadCsvPrices(LayoutText(layout, bars), "f.csv");
        ASSERT_TRUE(ReadOk(read)) << read.error;
        ExpectSameHistory(read.history, plain.history);
        // The whole list is compared, in order: a layout without notes must be read without a
        // message.
        EXPECT_EQ(read.messages, layout.notes);
    }
}

// A day and a month of 12 or less could be either way round: the note says
// which was chosen and how to write dates that are not.
TEST(TextLayouts, YearLastDatesAreDecidedByTheWholeColumn) {
    // An empty dates list marks a case that must fail, and message is then the error instead of
    // the note.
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
        {"dots, the leap day of 2000",
         "28.02.2000,1,2,1\n29.02.2000,1,2,1\n01.03.2000,1,2,1\n",
         {20000228, 20000229, 20000301},
         "f.csv: note: dates are read as DD.MM.YYYY (line 2 has 28 first)"},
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
            // Only the error is checked for a refused file; the checks below need a history.
            EXPECT_EQ(read.error, c.message);
            continue;
        }
        ASSERT_TRUE(ReadOk(read)) << read.error;
        EXPECT_EQ(read.history.date, c.dates);
        // Has to be an ASSERT, since the next line reads element 0 and an empty list would have
        // none.
        ASSERT_EQ(read.messages.size(), 1u);
        EXPECT_EQ(read.messages[0], c.message);
    }
}

// One empty volume cell does not cost the file: it reads as 0 with a note.
// An empty price does, with the line and what to do.
TEST(TextLayouts, EmptyCellsInOptionalAndRequiredColumns) {
    const std::string header = "date,open,high,low,close,volume\n";
    PriceRead read =
        ReadCsvPrices(header + "2021-03-01,1,2,1,1.5,10\n2021-03-02,1,2,1,1.5,\n", "f.csv");
    ASSERT_TRUE(ReadOk(read)) << read.error;
    EXPECT_TRUE(SeriesEqual(read.history.volume, {10.0f, 0.0f}));
    EXPECT_EQ(read.messages,
              std::vector<std::string>{"f.csv: note: 1 empty volume cell read as 0 (line 3)"});
    // An empty cell and a quoted empty cell count alike. With two of them the note turns to the
    // plural and names only the first line.
    read = ReadCsvPrices(header + "2021-03-01,1,2,1,1.5,\n2021-03-02,1,2,1,1.5,\"\"\n", "f.csv");
    ASSERT_TRUE(ReadOk(read)) << read.error;
    EXPECT_TRUE(SeriesEqual(read.history.volume, {0.0f, 0.0f}));
    EXPECT_EQ(read.messages,
              std::vector<std::string>{
                  "f.csv: note: 2 empty volume cells read as 0 (the first at line 2)"});

    EXPECT_EQ(ReadCsvPrices(header + "2021-03-01,1,2,1,,10\n", "f.csv").error,
              "f.csv:2: close is empty; fill it in or remove the row");
}

// What the readers must still refuse, with the place and what to change.
TEST(TextLayouts, RefusesWhatNoLayoutExplains) {
    // Each text breaks one rule, and its error gives the place as file and line. In the grouping
    // case the price is quoted so that its comma stays inside the cell: 1,23.5 has two digits
    // after the comma where a thousands group needs three. In the cut-off case the last row has a
    // date and one price under four named columns, so it is reported as incomplete instead of
    // being skipped as a footer.
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"no header among short lines", "prices\nfrom somewhere\n",
         "f.csv:1: no header row: no line names the columns date, open, high and low (separated "
         "by commas, semicolons or tabs); add one such as date,open,high,low,close,volume"},
        {"a cut-off last row is no footer", "date,open,high,low\n2021-03-01,1,2,1\n2021-03-02,1\n",
         "f.csv:3: no high cell (the row has 2 cells, the header 4 or more); complete the row or "
         "remove it"},
        {"grouping in the wrong place", "date,open,high,low\n2021-03-01,\"1,23.5\",2,1\n",
         "f.csv:2: open is not a number: '1,23.5'; write it as a number such as 12.34 or remove "
         "the row"},
        {"seconds that are not 0", "date,time,open,high,low\n2021-03-01,09:30:15,1,2,1\n",
         "f.csv:2: not a time of day at a whole minute: '09:30:15'; write times as HH:MM"},
        {"names shown as text, control bytes and bytes that are no UTF-8 escaped",
         "\xE6\x97\xA5\xE6\x9C\x9F,\xE5\x90\x8D\xE7\xA7\xB0,\x01x\xC2\x85,\xC8\xD5,"
         "\xE6\x9C\x80\xE9\xAB\x98\n",
         "f.csv:1: the header has no open column (it names: \xE6\x97\xA5\xE6\x9C\x9F, "
         "\xE5\x90\x8D\xE7\xA7\xB0, \\x01x\\xC2\\x85, \\xC8\\xD5, \xE6\x9C\x80\xE9\xAB\x98); "
         "name the columns date, open, high and low (close, volume and time are read when "
         "present)"},
        {"some nulls in a row", "date,open,high,low\n2021-03-01,1,null,1\n",
         "f.csv:2: high is not a number: 'null'; write it as a number such as 12.34 or remove the "
         "row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full wording is compared, so any change to a reader's message has to be made here
        // too. EXPECT lets the remaining cases run after a mismatch.
        EXPECT_EQ(ReadCsvPrices(c.text, "f.csv").error, c.error);
    }
}

}  // namespace

// strokeseg history, run as a process: the table replayed to every bar gives
// the core's result on the bars up to it, and the dates name the bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar.h"
#include "price_fixtures.h"
#include "segments/segments.h"
#include "support/series_match.h"
#include "tool_output.h"
#include "tool_process.h"

using namespace strokeseg::readers;

namespace {

// Rebuilds both series from the table alone for each bar t and compares them with a fresh run of
// the core on bars 0 to t. A row that is missing, late or withdrawn at the wrong bar shows up at
// the first t where the series differ.
TEST(History, TableReplayedToEveryBarIsTheCoreOnTheBarsUpToIt) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(400, true);
    const std::string input = folder.Write("m.lc5", MinuteBytes(bars));
    const ToolRun run = RunTool({"history", input, "-o", folder.File("history.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CsvRows rows = SplitCsv(ReadFile(folder.File("history.csv")));
    ASSERT_GT(rows.size(), 20u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"level", "kind", "bar", "date", "time", "value",
                                        "appeared_at", "appeared_date", "appeared_time",
                                        "disappeared_at", "disappeared_date", "disappeared_time"}));

    const std::vector<float> high = Prices(bars, &FixtureBar::high);
    const std::vector<float> low = Prices(bars, &FixtureBar::low);
    const std::vector<float> close = Prices(bars, &FixtureBar::close);
    // Holds no entry for the header, so the value of rows[r] is values[r - 1].
    const std::vector<float> values = ColumnFloats(rows, "value");
    size_t segmentRows = 0;
    for (size_t t = 0; t < bars.size(); ++t) {
        SCOPED_TRACE("bar " + std::to_string(t));
        const size_t n = t + 1;
        // The prices are copied up to bar t, so the core cannot see later ones.
        const CoreResult core = AnalyseWithCore(std::vector<float>(high.data(), high.data() + n),
                                                std::vector<float>(low.data(), low.data() + n),
                                                std::vector<float>(close.data(), close.data() + n));
        std::vector<float> strokes(n, 0.0f), endpoints(n, 0.0f);  // endpoints: the extremes
        for (size_t r = 1; r < rows.size(); ++r) {
            const std::vector<std::string>& row = rows[r];
            const long appeared = std::stol(row[6]);
            const long gone = std::stol(row[9]);
            // A row counts from the bar it appeared at up to, but not including, the one it
            // disappeared at: with 12 and 20 it is live for t = 12 to 19. With -1 it stays live to
            // the end.
            if (appeared > static_cast<long>(t) || (gone != -1 && gone <= static_cast<long>(t))) {
                continue;
            }
            const auto bar = static_cast<size_t>(std::stol(row[2]));
            ASSERT_EQ(row[3], FormatDate(bars[bar].date));
            ASSERT_EQ(row[4], FormatTime(bars[bar].minute));
            (row[0] == "stroke" ? strokes : endpoints)[bar] = values[r - 1];
            // Adds one per live segment row at every t, so a row is counted many times; only
            // whether the sum is above zero matters.
            segmentRows += row[0] == "segment";
        }
        // The core's stroke series carries the close on its first and last bar, which the table
        // does not list. At t = 0 both are the same element.
        strokes.front() = close.front();
        strokes.back() = close[t];
        ASSERT_TRUE(SeriesEqual(strokes, core.strokes));
        // The line through the extremes, drawn as function 2 draws it.
        strokeseg::FillSegmentLines(static_cast<int32_t>(n), endpoints.data());
        ASSERT_TRUE(SeriesEqual(endpoints, core.segments));
    }
    // Without any segment row the segment comparisons would have matched empty series and proved
    // nothing.
    EXPECT_GT(segmentRows, 0u) << "the fixture should give segment extremes";
}

}  // namespace

// Pivot zones in the tool, run as a process: the JSON result, the zone table
// and the as-of zone history hold the analysis library's zones field for
// field, dated by the file's bars; and `history --chart` draws the as-of
// history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "calendar.h"
#include "page_checks.h"
#include "price_fixtures.h"
#include "reader_common.h"
#include "strokeseg/analysis.h"
#include "tool_output.h"
#include "tool_process.h"

using namespace strokeseg::readers;

namespace {

// The library's zones of the first `count` bars (all by default), stroke
// level first.
std::vector<strokeseg_zone> LibraryZones(const std::vector<FixtureBar>& bars,
                                         size_t count = SIZE_MAX) {
    const std::vector<float> high = Prices(bars, &FixtureBar::high);
    const std::vector<float> low = Prices(bars, &FixtureBar::low);
    const std::vector<float> close = Prices(bars, &FixtureBar::close);
    strokeseg_lists* lists = nullptr;
    // The default count of SIZE_MAX is clamped to the number of bars, so one call covers both the
    // whole series and a prefix. EXPECT is used because a fatal gtest assertion cannot stand in a
    // function that returns a value.
    EXPECT_EQ(strokeseg_analyze(static_cast<int32_t>(std::min(count, bars.size())), high.data(),
                                low.data(), close.data(), nullptr, nullptr, &lists),
              STROKESEG_OK);
    std::vector<strokeseg_zone> zones;
    // The order of the levels matters: the first test compares zones with JSON entries and table
    // rows by index, so the tool must also write stroke zones before segment zones.
    for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        const strokeseg_zone* z = strokeseg_lists_zones(lists, level);
        // Zones are copied by value into the vector, so the result stays usable after the lists
        // are freed below.
        zones.insert(zones.end(), z, z + strokeseg_lists_zone_count(lists, level));
    }
    strokeseg_lists_free(lists);
    return zones;
}

// The text of a breakout as the tool writes it. Any value other than up or down gives the empty
// string, which is what a table cell holds for a zone without a breakout.
const char* Breakout(int32_t breakout) {
    return breakout == STROKESEG_BREAKOUT_UP     ? "up"
           : breakout == STROKESEG_BREAKOUT_DOWN ? "down"
                                                 : "";
}

// The library is run in this process on the same bars the tool reads from disk, and each zone is
// then checked twice: against its JSON object by key and against its table row as text.
TEST(Zones, JsonAndZoneTableHoldTheLibrarysZones) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(600, true);
    const std::string input = folder.Write("m.lc5", MinuteBytes(bars));
    const ToolRun run = RunTool({"analyze", input, "--json", "-o", folder.File("out.json"),
                                 "--zones", folder.File("zones.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<strokeseg_zone> expected = LibraryZones(bars);
    // A fixture with few or no zones would let the loop below pass while checking almost nothing.
    ASSERT_GE(expected.size(), 3u);
    bool bothLevels = false;
    for (const strokeseg_zone& z : expected)
        bothLevels = bothLevels || z.level == STROKESEG_SEGMENT;
    EXPECT_TRUE(bothLevels) << "the fixture should give segment-level zones";

    const nlohmann::json json = nlohmann::json::parse(ReadFile(folder.File("out.json")));
    const CsvRows table = SplitCsv(ReadFile(folder.File("zones.csv")));
    ASSERT_EQ(json["zones"].size(), expected.size());
    // One more row than zones, for the header. This and the size check above are fatal because the
    // loop indexes both results by zone number.
    ASSERT_EQ(table.size(), expected.size() + 1);
    EXPECT_EQ(table[0],
              (std::vector<std::string>{"level", "first_bar", "first_date", "first_time",
                                        "last_bar", "last_date", "last_time", "zg", "zd", "gg",
                                        "dd", "strokes", "ended", "breakout", "provisional"}));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("zone " + std::to_string(i));
        const strokeseg_zone& z = expected[i];
        const std::string level = z.level == STROKESEG_STROKE ? "stroke" : "segment";
        // Zones carry only bar indexes; the expected dates and times are looked up in the fixture,
        // which ties the tool's dating to the bars it read.
        const FixtureBar& firstBar = bars[static_cast<size_t>(z.firstBar)];
        const FixtureBar& lastBar = bars[static_cast<size_t>(z.lastBar)];
        const nlohmann::json& j = json["zones"][i];
        EXPECT_EQ(j["level"], level);
        EXPECT_EQ(j["firstBar"], z.firstBar);
        EXPECT_EQ(j["firstDate"], FormatDate(firstBar.date) + " " + FormatTime(firstBar.minute));
        EXPECT_EQ(j["lastBar"], z.lastBar);
        EXPECT_EQ(j["lastDate"], FormatDate(lastBar.date) + " " + FormatTime(lastBar.minute));
        // The parser holds a fraction as a double, so the value is narrowed to float before an
        // exact comparison. Text 10.1 parses to a double that differs from 10.1f widened, but
        // get<float> rounds it back to 10.1f.
        EXPECT_EQ(j["zg"].get<float>(), z.zg);
        EXPECT_EQ(j["zd"].get<float>(), z.zd);
        EXPECT_EQ(j["gg"].get<float>(), z.gg);
        EXPECT_EQ(j["dd"].get<float>(), z.dd);
        EXPECT_EQ(j["strokes"], z.strokes);
        EXPECT_EQ(j["ended"], z.ended != 0);
        // JSON tells an open zone from an ended one by a null breakout, while the table has no
        // null and shows whatever Breakout gives.
        if (z.ended) {
            EXPECT_EQ(j["breakout"], Breakout(z.breakout));
        } else {
            EXPECT_TRUE(j["breakout"].is_null());
        }
        EXPECT_EQ(j["provisional"], z.provisional != 0);

        const std::vector<std::string>& row = table[i + 1];
        // Whole rows are compared, so an extra, missing or swapped column fails too. Flags are 1
        // or 0 here but true or false in the JSON.
        EXPECT_EQ(row, (std::vector<std::string>{
                           level, std::to_string(z.firstBar), FormatDate(firstBar.date),
                           FormatTime(firstBar.minute), std::to_string(z.lastBar),
                           FormatDate(lastBar.date), FormatTime(lastBar.minute), FormatFloat(z.zg),
                           FormatFloat(z.zd), FormatFloat(z.gg), FormatFloat(z.dd),
                           std::to_string(z.strokes), z.ended ? "1" : "0", Breakout(z.breakout),
                           z.provisional ? "1" : "0"}));
    }
}

TEST(Zones, RefusesAZoneTableOverAnotherFileAndWritesNothing) {
    ScratchFolder folder;
    const std::string text = CsvText(SwingBars(60));
    const std::string input = folder.Write("p.csv", text);
    // The message leaves out the program name and the line end, which are added where standard
    // error is compared.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;
    };
    // The history chart aimed at p.csv breaks two rules, since .csv is not a chart ending either.
    // The expected message fixes the order: the input file check comes before the check of the
    // ending.
    const Case cases[] = {
        {"onto the input",
         {"analyze", input, "--zones", input},
         input + ": this is the input file; choose another output name"},
        {"onto the chart",
         {"analyze", input, "--chart", folder.File("c.svg"), "--zones", folder.File("c.svg")},
         folder.File("c.svg") + ": the zone table and the chart cannot be the same file"},
        {"onto the result",
         {"analyze", input, "-o", folder.File("r.csv"), "--zones", folder.File("r.csv")},
         folder.File("r.csv") + ": the zone table and the result cannot be the same file"},
        {"a history chart onto the input",
         {"history", input, "--chart", input},
         input + ": this is the input file; choose another output name"},
        {"a history chart of another kind",
         {"history", input, "--chart", folder.File("h.png")},
         folder.File("h.png") + ": a chart is written as .svg, .html or .htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "strokeseg: " + c.message + "\n");
        EXPECT_EQ(run.out, "");
        // When the refused output is the input itself, the list of names below cannot show an
        // overwrite; only the unchanged content can.
        EXPECT_EQ(ReadFile(input), text);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.csv"});
    }
}

// The zone history's rows that hold at bar t are the zones of the bars up
// to t, in the tool's text; every row names its bars' dates.
TEST(Zones, HistoryTableReplayedToEveryBarIsTheZonesOfTheBarsUpToIt) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(300);
    const std::string input = folder.Write("p.csv", CsvText(bars));
    const ToolRun run = RunTool(
        {"history", input, "-o", folder.File("h.csv"), "--zones", folder.File("zones.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CsvRows rows = SplitCsv(ReadFile(folder.File("zones.csv")));
    ASSERT_GT(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{
                           "level", "first_bar", "first_date", "last_bar", "last_date", "zg", "zd",
                           "gg", "dd", "strokes", "ended", "breakout", "appeared_at",
                           "appeared_date", "disappeared_at", "disappeared_date"}));
    // Each bar gets a fresh analysis of the prefix ending there, t + 1 bars long, to compare with
    // the rows that hold at t.
    for (size_t t = 0; t < bars.size(); ++t) {
        SCOPED_TRACE("bar " + std::to_string(t));
        std::vector<std::vector<std::string>> expected, held;
        for (const strokeseg_zone& z : LibraryZones(bars, t + 1)) {
            expected.push_back(
                {z.level == STROKESEG_STROKE ? "stroke" : "segment", std::to_string(z.firstBar),
                 FormatDate(bars[static_cast<size_t>(z.firstBar)].date), std::to_string(z.lastBar),
                 FormatDate(bars[static_cast<size_t>(z.lastBar)].date), FormatFloat(z.zg),
                 FormatFloat(z.zd), FormatFloat(z.gg), FormatFloat(z.dd), std::to_string(z.strokes),
                 z.ended ? "1" : "0", Breakout(z.breakout)});
        }
        for (size_t r = 1; r < rows.size(); ++r) {
            // Columns 12 and 14 are appeared_at and disappeared_at; the latter is -1 for a row
            // that never vanished.
            const long appeared = std::stol(rows[r][12]), gone = std::stol(rows[r][14]);
            // A row holds from the bar it appeared up to, but not including, the bar it
            // disappeared: with 40 and 55 it counts at bars 40 to 54. The -1 needs its own test,
            // or it would look like a disappearance before every bar.
            if (appeared > static_cast<long>(t) || (gone != -1 && gone <= static_cast<long>(t))) {
                continue;
            }
            EXPECT_EQ(rows[r][13], FormatDate(bars[static_cast<size_t>(appeared)].date));
            // The first twelve columns, level to breakout, describe the zone itself; the rest tell
            // when it held and have no counterpart in the library's zones.
            held.emplace_back(rows[r].begin(), rows[r].begin() + 12);
        }
        // Sorting both sides makes the comparison independent of row order while duplicates still
        // count. The order is that of text, so "10" precedes "9", which is harmless as both sides
        // share it.
        std::sort(expected.begin(), expected.end());
        std::sort(held.begin(), held.end());
        ASSERT_EQ(held, expected);
    }
}

// The chart of the as-of history carries each row of the table: where its
// point stood, when it appeared and when it vanished.
TEST(Zones, HistoryChartCarriesEveryRowOfTheTable) {
    ScratchFolder folder;
    const std::string input = folder.Write("p.csv", CsvText(SwingBars(300)));
    const ToolRun run =
        RunTool({"history", input, "-o", folder.File("h.csv"), "--chart", folder.File("h.html")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CsvRows rows = SplitCsv(ReadFile(folder.File("h.csv")));
    const nlohmann::json page = strokeseg::chart::PageData(ReadFile(folder.File("h.html")));
    const nlohmann::json& asOf = page["asOf"];
    const std::string flags = asOf["flags"];
    // The flags hold one character per row, so their length also serves as the row count for
    // decoding the three columns.
    ASSERT_EQ(flags.size() + 1, rows.size());
    const auto bar = strokeseg::chart::DecodeDeltaColumn(asOf["bar"], flags.size());
    const auto appeared = strokeseg::chart::DecodeDeltaColumn(asOf["appeared"], flags.size());
    const auto disappeared = strokeseg::chart::DecodeDeltaColumn(asOf["disappeared"], flags.size());
    size_t held = 0, vanished = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const std::vector<std::string>& row = rows[i + 1];
        EXPECT_EQ(bar[i], std::stol(row[2]));
        EXPECT_EQ(appeared[i], std::stol(row[5]));
        // The page stores the disappearance one higher than the table: -1 becomes 0 and 55 becomes
        // 56.
        EXPECT_EQ(disappeared[i] - 1, std::stol(row[7]));
        // Each letter packs a small number counted from 'a': bit 0 is set for a segment, bit 1 for
        // a bottom, and the bits above give the role. For example 'g' is 6, a stroke bottom with
        // role 1.
        const int flag = flags[i] - 'a';
        EXPECT_EQ(flag & 1, row[0] == "segment" ? 1 : 0);
        EXPECT_EQ(flag & 2, row[1] == "bottom" ? 2 : 0);
        // Role 0: still held, 1: a vanished one's place, 2: one drawn already.
        EXPECT_EQ(flag >> 2 == 0, row[7] == "-1");
        // Rows of role 2 enter neither count, so the two need not add up to the number of rows.
        held += flag >> 2 == 0;
        vanished += flag >> 2 == 1;
    }
    // Both kinds must occur, or the role checks above would have been tried on one side only.
    EXPECT_GT(held, 10u);
    EXPECT_GT(vanished, 0u);
    EXPECT_EQ(page["count"], 300);
}

}  // namespace

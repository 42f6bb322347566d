// strokeseg analyze, run as a process on files written from known values.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "calendar.h"
#include "price_fixtures.h"
#include "support/price_file.h"
#include "support/series_match.h"
#include "text_layouts.h"
#include "tool_output.h"
#include "tool_process.h"

using namespace strokeseg::readers;

namespace {

// One format of the same bars: the name's extension tells the tool how to read it, since the test
// gives no --format, and bytes writes the content.
struct FixtureFile {
    const char* name;
    bool intraday;
    std::string (*bytes)(const std::vector<FixtureBar>&);
};

// CsvText takes a second argument with a default. A plain function pointer carries no defaults, so
// these two wrappers give it the signature FixtureFile::bytes needs.
std::string DailyCsv(const std::vector<FixtureBar>& bars) { return CsvText(bars); }
std::string IntradayCsv(const std::vector<FixtureBar>& bars) { return CsvText(bars, true); }

const FixtureFile kFixtureFiles[] = {
    {"prices.csv", false, DailyCsv},
    {"minutes.csv", true, IntradayCsv},
    {"SH600000.day", false, DayBytes},
    {"SH600000.lc5", true, MinuteBytes},
};

TEST(Analyze, WritesEveryFieldOfEachFormatAndTheLibrarysColumns) {
    for (const FixtureFile& file : kFixtureFiles) {
        SCOPED_TRACE(file.name);
        // A folder of its own for each format, so an out.csv left by the format before cannot be
        // taken for this one's.
        ScratchFolder folder;
        const std::vector<FixtureBar> bars = SwingBars(300, file.intraday);
        const std::string input = folder.Write(file.name, file.bytes(bars));
        const ToolRun run = RunTool({"analyze", input, "-o", folder.File("out.csv")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // A good input gives no notes or warnings, and with -o nothing goes to standard output.
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");

        const CsvRows rows = SplitCsv(ReadFile(folder.File("out.csv")));
        ASSERT_EQ(rows.size(), bars.size() + 1);
        // Only intraday files have a time column, which shifts the later ones by one; prices are
        // therefore looked up by column name below and not by position.
        const std::vector<std::string> header =
            file.intraday ? std::vector<std::string>{"date",  "time",   "open",    "high", "low",
                                                     "close", "stroke", "segment", "kind"}
                          : std::vector<std::string>{"date",  "open",   "high",    "low",
                                                     "close", "stroke", "segment", "kind"};
        EXPECT_EQ(rows[0], header);
        for (size_t i = 0; i < bars.size(); ++i) {
            ASSERT_EQ(rows[i + 1].size(), header.size()) << "row " << i;
            EXPECT_EQ(rows[i + 1][0], FormatDate(bars[i].date)) << "row " << i;
            if (file.intraday) {
                EXPECT_EQ(rows[i + 1][1], FormatTime(bars[i].minute)) << "row " << i;
            }
        }
        const std::vector<float> high = Prices(bars, &FixtureBar::high);
        const std::vector<float> low = Prices(bars, &FixtureBar::low);
        const std::vector<float> close = Prices(bars, &FixtureBar::close);
        EXPECT_TRUE(SeriesEqual(ColumnFloats(rows, "open"), Prices(bars, &FixtureBar::open)));
        EXPECT_TRUE(SeriesEqual(ColumnFloats(rows, "high"), high));
        EXPECT_TRUE(SeriesEqual(ColumnFloats(rows, "low"), low));
        EXPECT_TRUE(SeriesEqual(ColumnFloats(rows, "close"), close));

        // The core is called directly with the fixture's own prices and the close as third series,
        // the tool's default, so both columns are expected to match value for value.
        const CoreResult core = AnalyseWithCore(high, low, close);
        EXPECT_TRUE(SeriesEqual(ColumnFloats(rows, "stroke"), core.strokes));
        EXPECT_TRUE(SeriesEqual(ColumnFloats(rows, "segment"), core.segments));
        // Two columns of zeros would also be equal; more than 50 bars on the segment line show
        // that the comparison has something to compare.
        EXPECT_GT(std::count_if(core.segments.begin(), core.segments.end(),
                                [](float v) { return v > 0; }),
                  50)
            << "the fixture should give segments";

        // No fixture bar has its high equal to its low, so a top's value is
        // at least its bar's high and a bottom's below it. The first and the
        // last bar carry the third series: no kind.
        for (size_t i = 0; i < bars.size(); ++i) {
            const bool endpoint = i > 0 && i + 1 < bars.size() && core.strokes[i] != 0.0f;
            // For a bar with high 12 and low 11, a stroke value of 12 gives top and 11 gives
            // bottom; 0 leaves the kind empty.
            const char* kind = !endpoint ? "" : core.strokes[i] >= high[i] ? "top" : "bottom";
            ASSERT_EQ(rows[i + 1].back(), kind) << "row " << i;
        }
    }
}

// Long enough that the rows are formatted in many blocks, on several threads.
TEST(Analyze, LongResultIsEveryRowInOrderAsShortestFloatText) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(200000, true);
    const std::string input = folder.Write("long.lc5", MinuteBytes(bars));
    const std::vector<float> high = Prices(bars, &FixtureBar::high);
    const std::vector<float> low = Prices(bars, &FixtureBar::low);
    const std::vector<float> close = Prices(bars, &FixtureBar::close);
    const CoreResult core = AnalyseWithCore(high, low, close);

    // The whole file is built here as text, on one thread and in bar order, so a block written out
    // of place or lost shows as a difference.
    std::string expected = "date,time,open,high,low,close,stroke,segment,kind\n";
    // The comma goes in front of the value, as the label before it ends without one. to_chars
    // writes the shortest digits that read back as the same float and no terminating zero, so the
    // end pointer it returns bounds the append.
    auto add = [&expected](float value) {
        char text[64];
        expected += ',';
        expected.append(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    for (size_t i = 0; i < bars.size(); ++i) {
        char label[32];
        // Dates are held as one number and times as minutes of the day: 20210301 splits into 2021,
        // 3 and 1, and minute 575 into 09:35.
        std::snprintf(label, sizeof label, "%04d-%02d-%02d,%02d:%02d", bars[i].date / 10000,
                      bars[i].date / 100 % 100, bars[i].date % 100, bars[i].minute / 60,
                      bars[i].minute % 60);
        expected += label;
        for (float value : {Hundredths(bars[i].open), high[i], low[i], close[i], core.strokes[i],
                            core.segments[i]}) {
            add(value);
        }
        const bool endpoint = i > 0 && i + 1 < bars.size() && core.strokes[i] != 0.0f;
        // A bar without a kind still gets the comma, so its last field is empty and not absent.
        expected += !endpoint ? "," : core.strokes[i] >= high[i] ? ",top" : ",bottom";
        expected += '\n';
    }
    const ToolRun run = RunTool({"analyze", input, "-o", folder.File("out.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // == inside EXPECT_TRUE, because EXPECT_EQ would print both texts, each 200000 rows long, on a
    // mismatch.
    EXPECT_TRUE(ReadFile(folder.File("out.csv")) == expected) << "the result differs";
    // On one core the rows are formatted by the writing thread alone.
    ToolConditions oneCore;
    oneCore.oneCore = true;
    // A second file name keeps the first result from being compared twice if this run wrote
    // nothing.
    const ToolRun alone = RunToolUnder({"analyze", input, "-o", folder.File("alone.csv")}, oneCore);
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_TRUE(ReadFile(folder.File("alone.csv")) == expected) << "the result on one core differs";

    const ToolRun json = RunTool({"analyze", input, "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed["rows"].size(), bars.size());
    // The CSV was compared in full above; for JSON the first, the last and two neighbouring rows
    // in between stand for the rest. size_t{0} gives the list's elements one type, which the loop
    // needs.
    for (size_t i : {size_t{0}, size_t{32767}, size_t{32768}, bars.size() - 1}) {
        EXPECT_EQ(parsed["rows"][i]["segment"].get<float>(), core.segments[i]) << "row " << i;
        EXPECT_EQ(parsed["rows"][i]["time"], FormatTime(bars[i].minute)) << "row " << i;
    }
}

TEST(Analyze, SampleHistoriesGiveTheColumnsOfTheLibraryCalledDirectly) {
    const std::vector<std::string> files = SamplePriceFiles();
    // With no files the loop below would pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const ToolRun run = RunTool({"analyze", path});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The test reads the prices again itself, so the expected columns do not pass through the
        // tool.
        const PriceSeries prices = ReadSamplePrices(path);
        const CoreResult core = AnalyseWithCore(prices.high, prices.low, prices.close);
        const CsvRows rows = SplitCsv(run.out);
        EXPECT_TRUE(SeriesEqual(ColumnFloats(rows, "stroke"), core.strokes));
        EXPECT_TRUE(SeriesEqual(ColumnFloats(rows, "segment"), core.segments));
    }
}

// Without --library the series come from the pass that lists the endpoints;
// a library named with --library gives them itself.
TEST(Analyze, ALibraryNamedWithLibraryGivesTheSeries) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(300);
    const std::string input = folder.Write("p.csv", CsvText(bars));
    const ToolRun own = RunTool({"analyze", input});
    // This library gives the highs back as strokes and zeros as segments, so its series cannot be
    // mistaken for the tool's own. FAKE_PLUGIN_DIR must be a string literal, since the compiler
    // joins it to the file name.
    const ToolRun named =
        RunTool({"analyze", input, "--library", FAKE_PLUGIN_DIR "/libfake_highs_as_strokes.so"});
    ASSERT_EQ(own.exitCode, 0) << own.err;
    ASSERT_EQ(named.exitCode, 0) << named.err;
    const CsvRows ownRows = SplitCsv(own.out);
    const CsvRows namedRows = SplitCsv(named.out);
    const std::vector<float> high = ColumnFloats(namedRows, "high");
    EXPECT_TRUE(SeriesEqual(ColumnFloats(namedRows, "stroke"), high));
    EXPECT_TRUE(
        SeriesEqual(ColumnFloats(namedRows, "segment"), std::vector<float>(bars.size(), 0.0f)));
    // Shows that the two runs differ at all; otherwise the tool could ignore --library unnoticed.
    EXPECT_FALSE(SeriesEqual(ColumnFloats(ownRows, "stroke"), high));
}

TEST(Analyze, JsonHoldsTheRowsAndTheListsOfEndpointsAndExtremes) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(300, true);
    const std::string input = folder.Write("m.lc5", MinuteBytes(bars));
    // The CSV result of the same file serves as the expected values for the JSON, since the CSV is
    // checked against the core in the tests above.
    const ToolRun csvRun = RunTool({"analyze", input});
    const ToolRun run = RunTool({"analyze", input, "--json", "-o", folder.File("out.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(csvRun.exitCode, 0) << csvRun.err;
    const nlohmann::json json = nlohmann::json::parse(ReadFile(folder.File("out.json")));
    const CsvRows rows = SplitCsv(csvRun.out);
    // A name ending in .json chooses JSON without --json.
    const ToolRun byName = RunTool({"analyze", input, "-o", folder.File("named.json")});
    ASSERT_EQ(byName.exitCode, 0) << byName.err;
    EXPECT_TRUE(ReadFile(folder.File("named.json")) == ReadFile(folder.File("out.json")));

    EXPECT_EQ(json["file"], input);
    EXPECT_EQ(json["bars"], bars.size());
    EXPECT_EQ(json["third"], "close");
    ASSERT_EQ(json["rows"].size(), bars.size());
    const std::vector<float> strokes = ColumnFloats(rows, "stroke");
    const std::vector<float> segments = ColumnFloats(rows, "segment");
    for (size_t i = 0; i < bars.size(); ++i) {
        const nlohmann::json& row = json["rows"][i];
        // rows[0] is the header, so bar i is row i + 1.
        ASSERT_EQ(row["date"], rows[i + 1][0]) << "row " << i;
        ASSERT_EQ(row["time"], rows[i + 1][1]) << "row " << i;
        for (const char* name : {"open", "high", "low", "close", "stroke", "segment"}) {
            ASSERT_EQ(row[name].get<float>(), ColumnFloats(rows, name)[i]) << name << " row " << i;
        }
    }

    // Stroke endpoints: every mark but the first and the last bar's, tops and
    // bottoms in turn. Segment extremes: some of them, tops and bottoms in
    // turn, from the first bar of the segment line to its last.
    std::vector<size_t> marked;
    for (size_t b = 1; b + 1 < strokes.size(); ++b) {
        if (strokes[b] > 0) marked.push_back(b);
    }
    const nlohmann::json& endpoints = json["strokeEndpoints"];
    ASSERT_EQ(endpoints.size(), marked.size());
    for (size_t i = 0; i < marked.size(); ++i) {
        const nlohmann::json& e = endpoints[i];
        EXPECT_EQ(e["bar"], marked[i]);
        EXPECT_EQ(e["date"], rows[marked[i] + 1][0]);
        EXPECT_EQ(e["time"], rows[marked[i] + 1][1]);
        EXPECT_EQ(e["value"].get<float>(), strokes[marked[i]]);
        // Marks alternate, so a mark is a top when it is above the one before; the first has none
        // before and is compared with the next. Marks 70, 82, 75 give bottom (70 > 82 fails), top
        // and bottom.
        EXPECT_EQ(e["kind"], (i > 0 ? strokes[marked[i]] > strokes[marked[i - 1]]
                                    : strokes[marked[i]] > strokes[marked[i + 1]])
                                 ? "top"
                                 : "bottom");
    }
    const nlohmann::json& extremes = json["segmentExtremes"];
    ASSERT_GE(extremes.size(), 3u);
    std::vector<size_t> lineBars;
    // The segment line has a value at each bar it passes, not just where it turns, so its first
    // and last bars are compared with the outer extremes.
    for (size_t b = 0; b < segments.size(); ++b) {
        if (segments[b] > 0) lineBars.push_back(b);
    }
    EXPECT_EQ(extremes.front()["bar"], lineBars.front());
    EXPECT_EQ(extremes.back()["bar"], lineBars.back());
    for (size_t i = 0; i < extremes.size(); ++i) {
        const nlohmann::json& e = extremes[i];
        const size_t b = e["bar"];
        EXPECT_EQ(e["value"].get<float>(), segments[b]);
        // Segments turn only at stroke endpoints, so at an extreme both columns hold the same
        // value.
        EXPECT_EQ(e["value"].get<float>(), strokes[b]);
        if (i > 0) {
            EXPECT_NE(e["kind"], extremes[i - 1]["kind"]);
        }
    }
}

// Forward-adjusted histories hold prices at or below 0. They are analysed
// as they are, with warnings: function 1 writes a bottom at or below 0 as an
// endpoint with its value, function 2 takes it for no mark.
TEST(Analyze, PricesAtOrBelowZeroAreAnalysedAsTheyAreWithWarnings) {
    std::vector<FixtureBar> bars = SwingBars(300);
    for (FixtureBar& b : bars) {
        // Fixture prices are whole hundredths, so this lowers each by 70.00. Taking the same
        // amount from all four keeps high above low and the shape of the swings.
        for (int32_t* price : {&b.open, &b.high, &b.low, &b.close}) *price -= 7000;
    }
    ScratchFolder folder;
    const std::string input = folder.Write("sh600000.day", DayBytes(bars));
    const ToolRun run = RunTool({"analyze", input, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(" is not above 0\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(input + ": note: prices at or below 0 are analysed as they are"),
              std::string::npos)
        << run.err;

    const std::vector<float> high = Prices(bars, &FixtureBar::high);
    const std::vector<float> low = Prices(bars, &FixtureBar::low);
    const CoreResult core = AnalyseWithCore(high, low, Prices(bars, &FixtureBar::close));
    const nlohmann::json json = nlohmann::json::parse(run.out);
    std::vector<float> strokes, segments;
    for (const nlohmann::json& row : json["rows"]) {
        strokes.push_back(row["stroke"].get<float>());
        segments.push_back(row["segment"].get<float>());
    }
    EXPECT_TRUE(SeriesEqual(strokes, core.strokes));
    EXPECT_TRUE(SeriesEqual(segments, core.segments));
    size_t belowZero = 0;
    for (const nlohmann::json& e : json["strokeEndpoints"]) {
        // Counts endpoints that function 1 kept although their value is not positive. Without some
        // of them the check that extremes stay above 0 would show nothing.
        if (e["value"].get<float>() <= 0.0f) ++belowZero;
    }
    EXPECT_GT(belowZero, 2u) << "the fixture should have endpoints below 0";
    ASSERT_GE(json["segmentExtremes"].size(), 3u);
    for (const nlohmann::json& e : json["segmentExtremes"]) {
        EXPECT_GT(e["value"].get<float>(), 0.0f) << "bar " << e["bar"];
    }
}

TEST(Analyze, ThirdSeriesGoesToTheFirstAndTheLastBar) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(60);
    const std::string input = folder.Write("p.csv", CsvText(bars));
    struct Case {
        const char* third;
        float first, last;
    };
    // Each case names the third series and the values it should leave in the stroke column at both
    // ends; Hundredths turns the fixture's whole numbers into prices as floats.
    const Case cases[] = {
        {"close", Hundredths(bars.front().close), Hundredths(bars.back().close)},
        {"open", Hundredths(bars.front().open), Hundredths(bars.back().open)},
        {"zero", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.third);
        const ToolRun run = RunTool({"analyze", input, "--third", c.third});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<float> strokes = ColumnFloats(SplitCsv(run.out), "stroke");
        // front() and back() on an empty vector are undefined, so the size is settled first.
        ASSERT_EQ(strokes.size(), bars.size());
        EXPECT_TRUE(SameBits(strokes.front(), c.first));
        EXPECT_TRUE(SameBits(strokes.back(), c.last));
    }
}

TEST(Analyze, FileWithoutCloseFallsBackToZeroUnlessCloseIsAsked) {
    ScratchFolder folder;
    // Two bars are the first and the last, so both stroke values are the third series and nothing
    // else. The close stays an empty field, not 0, and the comma that ends each row stands before
    // the empty kind.
    const std::string input =
        folder.Write("hl.csv", "date,open,high,low\n2021-03-01,1,2,1\n2021-03-02,1,3,2\n");
    const ToolRun run = RunTool({"analyze", input});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, input + ": note: no close column; the third series is zero\n");
    EXPECT_EQ(run.out,
              "date,open,high,low,close,stroke,segment,kind\n2021-03-01,1,2,1,,0,0,\n"
              "2021-03-02,1,3,2,,0,0,\n");
    // Named outright, the missing close is an error with exit code 1; only the default may fall
    // back to zero.
    const ToolRun asked = RunTool({"analyze", input, "--third", "close"});
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_EQ(asked.err,
              "strokeseg: " + input + ": --third close, but the file has no close column\n");
}

// Every text layout (the terminal's export in GBK and UTF-8, the Chinese
// data sites', German, investing.com's, MetaTrader's exports with and
// without a header, European and US CSV, Yahoo's) gives the strokes and
// segments of the plain CSV of the same bars: the whole result is the same.
TEST(Analyze, TextLayoutsGiveTheResultOfThePlainCsv) {
    for (const TextLayout& layout : TextLayouts()) {
        SCOPED_TRACE(layout.name);
        ScratchFolder folder;
        // Both files are written from these same scaled bars, so a difference can only come from
        // reading the layout.
        const std::vector<FixtureBar> bars = Scaled(SwingBars(300, layout.intraday), layout.scale);
        const std::string plain = folder.Write("plain.csv", CsvText(bars, layout.intraday));
        ToolRun run = RunTool({"analyze", plain, "-o", folder.File("plain.out")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The plain result is read into memory before the second run, and the two output names
        // differ, so a run that writes nothing cannot pass.
        const std::string expected = ReadFile(folder.File("plain.out"));
        const std::vector<float> segments = ColumnFloats(SplitCsv(expected), "segment");
        ASSERT_GT(std::count_if(segments.begin(), segments.end(), [](float v) { return v > 0; }),
                  50)
            << "the fixture should give segments";

        const std::string input = folder.Write(layout.fileName, LayoutText(layout, bars));
        run = RunTool({"analyze", input, "-o", folder.File("layout.out")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(ReadFile(folder.File("layout.out")) == expected) << "the result differs";
    }
}

// An input that must be refused. The message follows the input's path directly, so it begins with
// its own colon and, where one line of a text file is at fault, that line's number.
struct BadInput {
    const char* name;
    const char* file;
    std::string bytes;
    // Set for the folder case too, where the path is made a folder instead.
    bool missing;         // the file is not written
    std::string message;  // stderr after "strokeseg: <path>"
};

// Each bad file fails with its place named, exit 1, and leaves an existing
// result file as it was and no temporary file behind.
TEST(Analyze, BadInputNamesThePlaceAndLeavesTheOutputAlone) {
    const std::string day = DayBytes(SwingBars(6));
    // Record 2 counted from 0 gets the date 20210332; at 32 bytes a record it starts at byte 64,
    // and the message counts from 1, so it says record 3 at byte 64.
    const std::string badDayDate = Patched(day, 2, 0, 20210332);
    // Minute files pack the date as (year - 2004) * 2048 + month * 100 + day: 17 * 2048 + 332 =
    // 35148, where 332 is month 3, day 32. The message shows both the packed number and its parts.
    const uint32_t march32 = (2021 - 2004) * 2048 + 332;
    const std::string badMinuteDate = Patched(MinuteBytes(SwingBars(6, true)), 3, 0, march32);
    const std::string header = "date,open,high,low,close\n";
    const std::vector<BadInput> cases = {
        {"cannot be read", "absent.csv", "", true, ": cannot read: No such file or directory"},
        {"a folder", "folder.csv", "", true, ": cannot read: it is a folder"},
        {"missing column", "nohigh.csv", "date,open,low,close\n2021-03-01,1,1,1\n", false,
         ":1: the header has no high column (it names: date, open, low, close); name the "
         "columns date, open, high and low (close, volume and time are read when present)"},
        {"not a number", "nan.csv", header + "2021-03-01,1,2,1,1\n2021-03-02,1,2,x1,1\n", false,
         ":3: low is not a number: 'x1'; write it as a number such as 12.34 or remove the row"},
        {"date out of order in the middle", "order.csv",
         header +
             "2021-03-01,1,2,1,1\n2021-03-05,1,2,1,1\n2021-03-02,1,2,1,1\n2021-03-08,1,2,1,1\n",
         false,
         ":4: 2021-03-02 follows 2021-03-05 in a file that runs oldest first; sort the bars by "
         "date"},
        {"size not a multiple of 32", "cut.day", day.substr(0, 100), false,
         ": size 100 bytes is not a whole number of 32-byte records (4 bytes over at byte 96)"
         "; if it is cut short, download the data again in the terminal; if it is a text file, "
         "name it .csv or give --format csv"},
        {"impossible date in a daily record", "date.day", badDayDate, false,
         ": record 3 at byte 64: impossible date 20210332; download the data again in the "
         "terminal"},
        {"impossible date in a minute record", "date.lc5", badMinuteDate, false,
         ": record 4 at byte 96: impossible date 35148 (year 2021, month 3, day 32); download the "
         "data again in the terminal"},
        {"no bars", "empty.day", "", false, ": no price bars"},
        {"unknown extension", "prices.dat", header, false,
         ": cannot tell the format from the extension; name the file .csv, .txt, .day, .lc1 or "
         ".lc5, or give --format"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string input = folder.File(c.file);
        if (!c.missing) folder.Write(c.file, c.bytes);
        // Writing a file below the path makes the path itself a folder.
        if (std::string(c.name) == "a folder") folder.Write(std::string(c.file) + "/x", "");
        const std::string output = folder.Write("result.csv", "previous result\n");
        // Taken after all files are in place, so a temporary file left by the tool shows as an
        // extra name in the comparison below.
        const std::vector<std::string> before = folder.Names();
        const ToolRun run = RunTool({"analyze", input, "-o", output});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "strokeseg: " + input + c.message + "\n");
        EXPECT_EQ(ReadFile(output), "previous result\n");
        EXPECT_EQ(folder.Names(), before);
    }
}

TEST(Analyze, WarnsOfHighBelowLowAndReordersNewestFirstFiles) {
    ScratchFolder folder;
    const std::string input = folder.Write(
        "p.csv",
        "date,open,high,low,close\n2021-03-03,1,2,1,1\n2021-03-02,1,1,2,1\n2021-03-01,3,4,3,3\n");
    const ToolRun run = RunTool({"analyze", input});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The warning names the line in the file as written, not the bar's place after reordering.
    // Both are notices: the exit code stays 0 and the rows are written.
    EXPECT_EQ(run.err, input + ":3: warning: high 1 is below low 2\n" + input +
                           ": note: the bars run newest first; reordered oldest first\n");
    const CsvRows rows = SplitCsv(run.out);
    ASSERT_EQ(rows.size(), 4u);
    // After reordering, the last line of the file, with open 3, comes first.
    EXPECT_EQ(rows[1][0], "2021-03-01");
    EXPECT_EQ(rows[1][1], "3");
    EXPECT_EQ(rows[3][0], "2021-03-03");
}

TEST(Analyze, RefusesOutputsThatWouldReplaceTheInputAndFailsCleanlyOnABadFolder) {
    ScratchFolder folder;
    const std::string text = CsvText(SwingBars(20));
    const std::string input = folder.Write("p.csv", text);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // The first name reaches the input by another spelling, so comparing the names as text would
    // miss it. Exit code 2 is for command lines refused for what they ask, 1 for an output or a
    // library that fails when it is used.
    const std::vector<Case> cases = {
        {"result onto the input",
         {"analyze", input, "-o", folder.path() + "/./p.csv"},
         2,
         folder.path() + "/./p.csv: this is the input file; choose another output name"},
        {"chart onto the input",
         {"analyze", input, "--chart", input},
         2,
         input + ": this is the input file; choose another output name"},
        {"a chart's name for the result",
         {"analyze", input, "-o", folder.File("x.html")},
         2,
         folder.File("x.html") + ": the result is CSV or JSON; for a chart use --chart " +
             folder.File("x.html")},
        {"--json into a .csv",
         {"analyze", input, "--json", "-o", folder.File("x.csv")},
         2,
         folder.File("x.csv") + ": --json, but the name says CSV; name it .json or drop --json"},
        {"missing folder",
         {"analyze", input, "-o", folder.File("no/such/out.csv")},
         1,
         folder.File("no/such/out.csv") + ": cannot create a file in " + folder.File("no/such") +
             ": No such file or directory"},
        {"result onto a folder",
         {"analyze", input, "-o", folder.path()},
         1,
         folder.path() + ": is a folder"},
        {"no such library",
         {"analyze", input, "--library", folder.File("none.so")},
         1,
         "cannot load " + folder.File("none.so") + ": file not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, "strokeseg: " + c.message + "\n");
        EXPECT_EQ(run.out, "");
        // Whatever the reason, the input keeps its bytes and no new name appears, so no partial or
        // temporary output is left either.
        EXPECT_EQ(ReadFile(input), text);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.csv"});
    }
}

// Replacing the destination by renaming would turn a pipe or a device such
// as /dev/null into a plain file, and a link into a copy.
TEST(Analyze, WritesIntoAPipeAndThroughALinkWithoutReplacingThem) {
    ScratchFolder folder;
    const std::string input = folder.Write("p.csv", CsvText(SwingBars(30)));
    const ToolRun expected = RunTool({"analyze", input});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;

    // The test holds the reading end, so the tool's write (well within the
    // pipe's buffer) neither blocks nor waits for a reader.
    const std::string pipe = folder.File("result.pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // O_NONBLOCK lets the reading end open at once, without a writer. With no reader in place, the
    // tool's own open for writing could block and RunTool would not return.
    const int readEnd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    const ToolRun toPipe = RunTool({"analyze", input, "-o", pipe});
    std::string received;
    char buffer[4096];
    // The tool has exited, so no writer is left: read returns what is in the pipe and then 0,
    // which ends the loop, as an error's -1 would.
    for (ssize_t got; (got = read(readEnd, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<size_t>(got));
    }
    close(readEnd);
    EXPECT_EQ(toPipe.exitCode, 0) << toPipe.err;
    EXPECT_EQ(received, expected.out);
    struct stat info {};
    // lstat looks at the name itself and does not follow links, so a plain file put in the pipe's
    // place would show.
    ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    folder.Write("real/result.csv", "old\n");
    // A relative link target is resolved from the link's own folder, so the link leads to
    // real/result.csv beside it.
    std::filesystem::create_symlink("real/result.csv", folder.File("link.csv"));
    const ToolRun throughLink = RunTool({"analyze", input, "-o", folder.File("link.csv")});
    EXPECT_EQ(throughLink.exitCode, 0) << throughLink.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.csv")));
    EXPECT_EQ(ReadFile(folder.File("real/result.csv")), expected.out);
    // One entry means only result.csv: a temporary file left beside the link's target would be
    // counted too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("real")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Analyze, WritesStandardOutputForDashAndReadsAnyNameWithFormat) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(40);
    const std::string csv = folder.Write("p.csv", CsvText(bars));
    // The extension .bin stands for no format, so only --format day lets the tool read this file.
    const std::string day = folder.Write("p.bin", DayBytes(bars));
    const ToolRun fromCsv = RunTool({"analyze", csv, "-o", "-"});
    const ToolRun fromDay = RunTool({"analyze", day, "--format", "day"});
    ASSERT_EQ(fromCsv.exitCode, 0) << fromCsv.err;
    ASSERT_EQ(fromDay.exitCode, 0) << fromDay.err;
    EXPECT_EQ(SplitCsv(fromCsv.out).size(), bars.size() + 1);
    // The same bars give the same text from either format, and -o - equals leaving -o out.
    EXPECT_EQ(fromDay.out, fromCsv.out);
}

TEST(Analyze, RefusesBadCommandLines) {
    ScratchFolder folder;
    // A good input, so that the option under test is what the refusal is about.
    const std::string input = folder.Write("p.csv", CsvText(SwingBars(20)));
    // The empty list runs the tool with no arguments at all. The others leave out the file or
    // folder, give a value outside the allowed ones, ask for a JSON summary from scan, or name an
    // unknown command.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"analyze"},
        {"analyze", input, "--third", "high"},
        {"analyze", input, "--price-scale", "50"},
        {"analyze", input, "--format", "xls"},
        {"scan"},
        {"scan", folder.path(), "--jobs", "0"},
        {"scan", folder.path(), "-o", folder.File("summary.json")},
        {"frobnicate"},
    };
    for (const auto& line : lines) {
        std::string shown;
        for (const auto& a : line) shown += a + " ";
        SCOPED_TRACE(shown);
        const ToolRun run = RunTool(line);
        EXPECT_EQ(run.exitCode, 2);  // whatever the parser's own code
        EXPECT_FALSE(run.err.empty());
    }
}

}  // namespace

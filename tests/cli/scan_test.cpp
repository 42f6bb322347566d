// strokeseg scan, run as a process on a folder tree of fixture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "price_fixtures.h"
#include "tool_output.h"
#include "tool_process.h"

namespace {

// The summary row that the analysis of one file implies, from its JSON.
std::string ExpectedRow(const std::string& path) {
    // The expected cells come from the tool's own analyze command, so a match shows that scan
    // agrees with analyze, not that either is right.
    const ToolRun run = RunTool({"analyze", path, "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    // On a const json, operator[] needs the key to exist, and front() and back() below need at
    // least one bar, so this works only for files that analyze accepts.
    const nlohmann::json& rows = json["rows"];
    // Rows without a time give the date alone; rows with one give date, space and time in a single
    // cell.
    auto label = [](const nlohmann::json& row) {
        return row["date"].get<std::string>() +
               (row.contains("time") ? " " + row["time"].get<std::string>() : "");
    };
    const nlohmann::json& endpoints = json["strokeEndpoints"];
    const nlohmann::json& extremes = json["segmentExtremes"];
    std::string row = path + "," + std::to_string(rows.size()) + "," + label(rows.front()) + "," +
                      label(rows.back()) + "," + std::to_string(endpoints.size()) + "," +
                      std::to_string(extremes.size()) + ",";
    // The row already ends in a comma after the extremes count, so two more leave the kind, date
    // and value cells empty and keep the later columns in place.
    if (extremes.empty()) {
        row += ",,";
    } else {
        const nlohmann::json& last = extremes.back();
        // dump() keeps the number as JSON writes it; std::to_string would force six decimals, and
        // the text comparison would fail.
        row += last["kind"].get<std::string>() + "," + label(last) + "," + last["value"].dump();
    }
    row += ",";
    // A stroke needs two endpoints, and one that ends at a top went up. With none or one the cell
    // stays empty.
    if (endpoints.size() >= 2) row += endpoints.back()["kind"] == "top" ? "up" : "down";
    // Where the last bar stands against the last zone of each level.
    const double high = rows.back()["high"], low = rows.back()["low"];
    // Stroke comes before segment because the header names the two zone columns in that order.
    for (const char* level : {"stroke", "segment"}) {
        row += ",";
        const nlohmann::json* last = nullptr;
        for (const nlohmann::json& zone : json["zones"]) {
            // There is no break, so a later match replaces an earlier one and the last zone of the
            // level remains.
            if (zone["level"] == level) last = &zone;
        }
        // The comma is already written, so a level without zones leaves an empty cell.
        if (last == nullptr) continue;
        const double zg = (*last)["zg"], zd = (*last)["zd"];
        // Ties count as outside: for a zone from 10 to 12, a low of 12 is above and a high of 10
        // is below, while a bar from 11.9 to 12.5 is inside.
        row += low >= zg ? "above" : high <= zd ? "below" : "inside";
    }
    row += ",";
    if (!extremes.empty()) row += extremes.back()["provisional"].get<bool>() ? "1" : "0";
    return row;
}

class Scan : public ::testing::Test {
  protected:
    void SetUp() override {
        // Keeps the paths in the order written, so good[0] is prices.csv. The files lie at three
        // depths, with one extension in capitals.
        good = {folder.Write("a/prices.csv", CsvText(SwingBars(200))),
                folder.Write("a/b/SH600000.DAY", DayBytes(SwingBars(150))),
                folder.Write("a/b/c/SZ000001.lc5", MinuteBytes(SwingBars(400, true))),
                folder.Write("a/b/tiny.csv", "date,open,high,low,close\n2021-03-01,1,2,1,1\n")};
        folder.Write("a/notes.txt", "not a price file");
        // The name is an extension without a dot. The exact stderr text in the tests tallies one
        // skipped file, the note, so this one must be neither counted nor named.
        folder.Write("a/b/lc1", "no extension");
    }

    // These thirteen names must stay in step with the order in which ExpectedRow appends its
    // cells.
    std::string Header() const {
        return "file,bars,first_date,last_date,stroke_endpoints,segment_extremes,"
               "last_extreme_kind,last_extreme_date,last_extreme_value,last_stroke,stroke_zone,"
               "segment_zone,last_extreme_provisional";
    }

    // The note among the fixtures, and what the tally says of it.
    std::string Skipped() const {
        return "strokeseg: " + folder.File("a/notes.txt") +
               ": no line names the price columns, no price file (skipped)\n";
    }
    static std::string SkippedTally() {
        return "; 1 other file skipped as no price file (named above)";
    }

    // GoogleTest builds a new fixture for each test, so files that one test adds do not change the
    // counts in another.
    ScratchFolder folder;
    std::vector<std::string> good;
};

TEST_F(Scan, SummarisesEveryPriceFileBelowTheFolders) {
    const ToolRun run = RunTool({"scan", folder.File("a"), "-o", folder.File("summary.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, Skipped() + "strokeseg: 4 of 4 files analysed" + SkippedTally() + "\n");
    std::string expected = Header() + "\n";
    std::vector<std::string> sorted = good;
    // Rows are expected in byte order of the whole path: a/b/SH600000.DAY, a/b/c/SZ000001.lc5,
    // a/b/tiny.csv, a/prices.csv, since capitals sort before small letters.
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& path : sorted) expected += ExpectedRow(path) + "\n";
    EXPECT_EQ(ReadFile(folder.File("summary.csv")), expected);
    // The fixtures give a full row: extremes, their last kind, the last
    // stroke and a zone.
    EXPECT_NE(expected.find(",up,"), std::string::npos);
    EXPECT_NE(expected.find(",down,"), std::string::npos);
    EXPECT_TRUE(expected.find(",inside") != std::string::npos ||
                expected.find(",above") != std::string::npos ||
                expected.find(",below") != std::string::npos)
        << expected;
    // The last extreme provisional or not.
    for (const char* end : {",1\n", ",0\n"}) {
        EXPECT_NE(expected.find(end), std::string::npos) << end;
    }
}

TEST_F(Scan, ReportsAndSkipsBadFilesAndFailsAtTheEnd) {
    // The bad value stands on the second line with the header counted as the first, hence the
    // ":2:" in the expected message.
    const std::string bad = folder.Write("a/b/bad.csv", "date,open,high,low\n2021-03-01,1,two,1\n");
    const std::string cut = folder.Write("a/cut.lc1", std::string(33, '\0'));
    const ToolRun run = RunTool({"scan", folder.File("a"), folder.File("missing")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("strokeseg: " + folder.File("missing") + ": no such folder\n"),
              std::string::npos);
    EXPECT_NE(run.err.find("strokeseg: " + bad +
                           ":2: high is not a number: 'two'; write it as a number such as 12.34 or "
                           "remove the row (skipped)\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("strokeseg: " + cut + ": size 33 bytes"), std::string::npos) << run.err;
    // Six is the four good files plus bad.csv and cut.lc1. The missing folder has its own message
    // and adds nothing to the count.
    EXPECT_NE(run.err.find("strokeseg: 4 of 6 files analysed, some failed" + SkippedTally() + "\n"),
              std::string::npos);
    const CsvRows rows = SplitCsv(run.out);
    // Without -o the summary goes to stdout, and the good files keep their rows despite the exit
    // code of 1: a header and four rows.
    ASSERT_EQ(rows.size(), 5u);
    for (size_t r = 1; r < rows.size(); ++r) {
        EXPECT_NE(rows[r][0], bad);
        EXPECT_NE(rows[r][0], cut);
    }
}

TEST_F(Scan, GivesTheSameSummaryWithOneJobOrMany) {
    for (int i = 0; i < 12; ++i) {
        // Lengths run from 100 to 177 bars, so the files differ in the work they need.
        folder.Write("a/more/p" + std::to_string(i) + ".csv", CsvText(SwingBars(100 + 7 * i)));
    }
    const ToolRun one = RunTool({"scan", folder.File("a"), "--jobs", "1"});
    const ToolRun many = RunTool({"scan", folder.File("a"), "--jobs", "8"});
    const ToolRun all = RunTool({"scan", folder.File("a")});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    // One header, the four fixture files and the twelve added here.
    EXPECT_EQ(SplitCsv(one.out).size(), 17u);
    // Equal text means that the order of rows may not depend on which job finishes first.
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(all.out, one.out);
}

TEST_F(Scan, WritesItsSummaryAmongTheFilesButNeverOverAPriceFile) {
    const std::string summary = folder.File("a/summary.csv");
    const ToolRun first = RunTool({"scan", folder.File("a"), "-o", summary});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string firstSummary = ReadFile(summary);
    // The earlier summary is no price file of the second scan.
    const ToolRun second = RunTool({"scan", folder.File("a"), "-o", summary});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    // The tally still names one skipped file, so the earlier summary must not be reported as
    // skipped either.
    EXPECT_EQ(second.err, Skipped() + "strokeseg: 4 of 4 files analysed" + SkippedTally() + "\n");
    EXPECT_EQ(ReadFile(summary), firstSummary);
    EXPECT_EQ(SplitCsv(firstSummary).size(), 5u);

    const std::string before = ReadFile(good[0]);
    const ToolRun over = RunTool({"scan", folder.File("a"), "-o", good[0]});
    EXPECT_EQ(over.exitCode, 2);  // as analyze and history for their input
    EXPECT_EQ(over.err, "strokeseg: " + good[0] +
                            ": this is one of the price files being scanned; choose another output "
                            "name\n");
    // An exit code alone would not show that the input was left as it was, so its bytes are
    // compared too.
    EXPECT_EQ(ReadFile(good[0]), before);
}

TEST_F(Scan, DrawsAProgressBarOnlyOnATerminal) {
    const ToolRun terminal =
        RunToolOnTerminal({"scan", folder.File("a"), "-o", folder.File("s.csv")});
    EXPECT_EQ(terminal.exitCode, 0) << terminal.err;
    EXPECT_NE(terminal.err.find("] 5/5 files"), std::string::npos) << terminal.err;  // the note too
    EXPECT_NE(terminal.err.find("[##############################]"), std::string::npos);
    const ToolRun piped = RunTool({"scan", folder.File("a"), "-o", folder.File("s.csv")});
    // A carriage return redraws the bar in place on a terminal; in a piped log it would only be
    // clutter.
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
    EXPECT_EQ(piped.err.find("files\r"), std::string::npos);
}

// A fund's file among stocks' files: the scale that its own turnover
// contradicts is reported for that file alone.
TEST_F(Scan, ReportsAFileWhosePriceScaleLooksWrong) {
    std::vector<FixtureBar> bars = SwingBars(200);
    // Only turnover changes, so turnover / volume drops to a tenth of what it was while the prices
    // stay the same.
    for (FixtureBar& b : bars) b.turnover /= 10.0f;  // thousandths, as a fund's file holds them
    const std::string fund = folder.Write("a/b/sh510300.day", DayBytes(bars));
    const ToolRun run = RunTool({"scan", folder.File("a")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(fund + ": warning: turnover / volume is about 1/10"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("SH600000.DAY: warning"), std::string::npos) << run.err;
}

}  // namespace

// What a trader or a developer tries first with the tool, as a table: the
// terminal's .txt exports in a scan, results of the tool beside the price
// files, messages about Chinese files, a chart alone, and the command
// lines that are wrong.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "price_fixtures.h"
#include "text_layouts.h"
#include "tool_output.h"
#include "tool_process.h"

namespace {

// One row of the table. For each row the test makes a fresh folder, lets setUp write files into it
// and return the arguments, runs the tool on them, compares exitCode, and passes the run to check
// while the folder still exists, so check can read what the tool wrote.
struct FirstUse {
    const char* name;
    // Writes the files into the folder; the command line.
    std::function<std::vector<std::string>(const ScratchFolder&)> setUp;
    // Compared before check runs, with an expectation that does not stop the test, so a wrong code
    // still lets check report what the output looked like.
    int exitCode;
    std::function<void(const ToolRun&, const ScratchFolder&)> check;
};

// Plain, case-sensitive substring search, for output that may hold other lines too; cases that
// must pin the whole of stderr compare it with EXPECT_EQ instead.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The terminal's text export of daily bars in GBK, as it names it.
std::string TerminalExport() {
    // The bars are made to suit the layout: its intraday flag goes to SwingBars as well, so the
    // text and the bars agree on whether there are times. The count of 120 is what the scan case
    // looks for in the summary row.
    const TextLayout layout = TextLayouts().front();
    return LayoutText(layout, SwingBars(120, layout.intraday));
}

TEST(FirstUse, WhatANewUserTriesWorksOrSaysWhy) {
    const std::string prices = CsvText(SwingBars(120));
    // The setUp functions capture prices by reference, which holds because the table is used up
    // within this test. The checks capture nothing and learn everything from the run and the
    // folder.
    const std::vector<FirstUse> cases = {
        {"scan reads the terminal's .txt exports and skips notes, saying why",
         [&](const ScratchFolder& f) {
             f.Write("export/600000.txt", TerminalExport());
             f.Write("export/readme.txt", "exported from the terminal on Friday\n");
             return std::vector<std::string>{"scan", f.File("export")};
         },
         0,
         [](const ToolRun& run, const ScratchFolder& f) {
             // The leading newline ties the path to the start of a row after the header, and
             // ",120," is the bar count in the cell that follows it.
             EXPECT_TRUE(Has(run.out, "\n" + f.File("export/600000.txt") + ",120,")) << run.out;
             EXPECT_TRUE(Has(run.err, "strokeseg: " + f.File("export/readme.txt") +
                                          ": no line names the price columns, no price file "
                                          "(skipped)\n"));
             // The total counts price files alone: with two files in the folder, the note is left
             // out of "1 of 1" and the exit code stays 0.
             EXPECT_TRUE(Has(run.err,
                             "strokeseg: 1 of 1 files analysed; 1 other file skipped as "
                             "no price file (named above)\n"))
                 << run.err;
         }},
        {"scan takes none of the tool's own results for price files",
         [&](const ScratchFolder& f) {
             const std::string input = f.Write("d/p.csv", prices);
             // These runs prepare the folder and must succeed in this order: when the third one
             // scans d, the first two results already lie beside p.csv. The scan under test then
             // meets all three.
             for (const std::vector<std::string>& line :
                  {std::vector<std::string>{"analyze", input, "-o", f.File("d/result.csv")},
                   {"history", input, "-o", f.File("d/history.txt")},
                   {"scan", f.File("d"), "-o", f.File("d/old-summary.csv")}}) {
                 EXPECT_EQ(RunTool(line).exitCode, 0);
             }
             return std::vector<std::string>{"scan", f.File("d")};
         },
         0,
         [](const ToolRun& run, const ScratchFolder& f) {
             for (const char* name : {"d/result.csv", "d/history.txt", "d/old-summary.csv"}) {
                 EXPECT_TRUE(Has(run.err,
                                 f.File(name) + ": a result of strokeseg, no price file (skipped)"))
                     << name << "\n"
                     << run.err;
             }
             EXPECT_TRUE(Has(run.err, "1 of 1 files analysed; 3 other files skipped")) << run.err;
             // Two lines: the header and the row of p.csv. A result taken for a price file would
             // add a third.
             EXPECT_EQ(SplitCsv(run.out).size(), 2u);
         }},
        {"messages show Chinese text as text and escape only what is no text",
         [&](const ScratchFolder& f) {
             // The control byte stands directly before 低, so the fourth name is no longer the low
             // column and the header is refused. The escape \x01 ends there because the next byte
             // is no hexadecimal digit.
             return std::vector<std::string>{
                 "analyze", f.Write("行情.csv", "日期,开盘,最高,\x01低\n2021-03-01,1,2,1\n")};
         },
         1,
         [](const ToolRun& run, const ScratchFolder& f) {
             // The whole of stderr is compared, so the readable names must come through unchanged
             // and the control byte alone as \x01. The ":1:" is the header's line in the file.
             EXPECT_EQ(run.err, "strokeseg: " + f.File("行情.csv") +
                                    ":1: the header has no low column (it names: 日期, 开盘, "
                                    "最高, \\x01低); name the columns date, open, high and low "
                                    "(close, volume and time are read when present)\n");
         }},
        {"a chart without -o writes the chart alone",
         [&](const ScratchFolder& f) {
             return std::vector<std::string>{"analyze", f.Write("p.csv", prices), "--chart",
                                             f.File("p.svg")};
         },
         0,
         [](const ToolRun& run, const ScratchFolder& f) {
             // Without a chart the result would go to standard output; asking for a chart alone
             // must leave that empty.
             EXPECT_EQ(run.out, "");
             EXPECT_TRUE(Has(ReadFile(f.File("p.svg")), "<svg"));
         }},
        {"-o - puts the result on standard output beside the chart",
         [&](const ScratchFolder& f) {
             return std::vector<std::string>{
                 "analyze", f.Write("p.csv", prices), "--chart", f.File("p.html"), "-o", "-"};
         },
         0,
         [](const ToolRun& run, const ScratchFolder& f) {
             // The header and one row for each of the 120 bars.
             EXPECT_EQ(SplitCsv(run.out).size(), 121u);
             EXPECT_TRUE(Has(ReadFile(f.File("p.html")), "<html"));
         }},
        {"a chart named neither .svg nor .html is a usage error, before anything is read",
         [&](const ScratchFolder& f) {
             // The input is deliberately not written. Were it opened before the chart's name is
             // checked, the run would end with 1 for a failed input instead of 2.
             return std::vector<std::string>{"analyze", f.File("missing.csv"), "--chart",
                                             f.File("p.png")};
         },
         2,
         [](const ToolRun& run, const ScratchFolder& f) {
             EXPECT_EQ(run.err, "strokeseg: " + f.File("p.png") +
                                    ": a chart is written as .svg, .html or .htm\n");
             EXPECT_EQ(f.Names(), std::vector<std::string>{});
         }},
        {"an unknown subcommand is named",
         [](const ScratchFolder&) {
             return std::vector<std::string>{"analyse", "p.csv"};
         },
         2,
         [](const ToolRun& run, const ScratchFolder&) {
             EXPECT_EQ(run.err,
                       "strokeseg: unknown subcommand 'analyse'; the subcommands are analyze, "
                       "scan and history (strokeseg --help)\n");
         }},
        {"history --json to a CSV name is a usage error",
         [&](const ScratchFolder& f) {
             // The input is valid, so the clash between --json and the .csv name is the one reason
             // left for the refusal.
             return std::vector<std::string>{"history", f.Write("p.csv", prices), "--json", "-o",
                                             f.File("h.csv")};
         },
         2,
         [](const ToolRun& run, const ScratchFolder& f) {
             EXPECT_TRUE(Has(run.err, "h.csv: --json, but the name says CSV")) << run.err;
             EXPECT_EQ(f.Names(), std::vector<std::string>{"p.csv"});
         }},
    };
    for (const FirstUse& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const ToolRun run = RunTool(c.setUp(folder));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        c.check(run, folder);
    }
}

// history --json is the CSV table with the dates of every bar it names, and
// tells of each row still there at the end whether it is provisional, as
// analyze --json tells of the same item.
TEST(FirstUse, HistoryJsonIsTheTableWithItsDatesAndWhatIsProvisional) {
    ScratchFolder folder;
    const std::vector<FixtureBar> bars = SwingBars(300, true);
    const std::string input = folder.Write("m.lc5", MinuteBytes(bars));
    const ToolRun csvRun = RunTool({"history", input});
    const ToolRun run = RunTool({"history", input, "--json"});
    // No --json here: the .json ending alone must choose the format, and the file must equal the
    // --json output byte for byte.
    const ToolRun byName = RunTool({"history", input, "-o", folder.File("h.json")});
    const ToolRun analysis = RunTool({"analyze", input, "--json"});
    for (const ToolRun* r : {&csvRun, &run, &byName, &analysis})
        ASSERT_EQ(r->exitCode, 0) << r->err;
    EXPECT_EQ(ReadFile(folder.File("h.json")), run.out);

    const nlohmann::json json = nlohmann::json::parse(run.out);
    const nlohmann::json analysed = nlohmann::json::parse(analysis.out);
    const CsvRows csv = SplitCsv(csvRun.out);
    EXPECT_EQ(json["file"], input);
    EXPECT_EQ(json["bars"], bars.size());
    const nlohmann::json& rows = json["rows"];
    // Row i of the JSON is line i + 1 of the CSV, whose first line is the header. The sizes are
    // asserted because the loop indexes csv by that rule.
    ASSERT_EQ(rows.size() + 1, csv.size());
    ASSERT_GT(rows.size(), 20u);
    // A default-constructed json is null, so an empty cell must appear as null and not as an empty
    // string.
    const auto dateOrNull = [](const std::string& cell) {
        return cell.empty() ? nlohmann::json() : nlohmann::json(cell);
    };
    int live = 0, provisional = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const nlohmann::json& r = rows[i];
        const std::vector<std::string>& cells = csv[i + 1];
        EXPECT_EQ(r["level"], cells[0]);
        EXPECT_EQ(r["kind"], cells[1]);
        EXPECT_EQ(r["bar"], std::stoi(cells[2]));
        EXPECT_EQ(r["date"], cells[3]);
        EXPECT_EQ(r["time"], cells[4]);
        // The parsed number is narrowed to float before comparing, so both sides have the
        // precision of the prices.
        EXPECT_EQ(r["value"].get<float>(), CellFloat(cells[5]));
        EXPECT_EQ(r["appearedAt"], std::stoi(cells[6]));
        EXPECT_EQ(r["appearedDate"], dateOrNull(cells[7]));
        EXPECT_EQ(r["appearedTime"], dateOrNull(cells[8]));
        EXPECT_EQ(r["disappearedAt"], std::stoi(cells[9]));
        EXPECT_EQ(r["disappearedDate"], dateOrNull(cells[10]));
        EXPECT_EQ(r["disappearedTime"], dateOrNull(cells[11]));
        // -1 marks an item that never disappeared. A row with a real bar here is closed, so it
        // cannot be provisional and has no counterpart in the analysis.
        if (r["disappearedAt"] != -1) {
            EXPECT_EQ(r["provisional"], false);
            continue;
        }
        // Still there at the end: the same item as in the analysis.
        ++live;
        const nlohmann::json& list =
            analysed[r["level"] == "stroke" ? "strokeEndpoints" : "segmentExtremes"];
        bool found = false;
        // Items are matched by bar within the list of their level; kind and provisional must then
        // agree.
        for (const nlohmann::json& item : list) {
            if (item["bar"] != r["bar"]) continue;
            found = true;
            EXPECT_EQ(item["kind"], r["kind"]);
            EXPECT_EQ(item["provisional"], r["provisional"]);
        }
        EXPECT_TRUE(found);
        provisional += r["provisional"].get<bool>() ? 1 : 0;
    }
    // Each live row was found in the analysis above; equal counts also catch an item of the
    // analysis that the history lacks.
    EXPECT_EQ(live, analysed["strokeEndpoints"].size() + analysed["segmentExtremes"].size());
    // The last stroke endpoint is always provisional; the older ones are not.
    EXPECT_EQ(analysed["strokeEndpoints"].back()["provisional"], true);
    EXPECT_EQ(analysed["strokeEndpoints"].front()["provisional"], false);
    // Both values must occur among the live rows, otherwise the comparison of the flag above would
    // have tested only one of them.
    EXPECT_GT(provisional, 0);
    EXPECT_LT(provisional, live);
}

}  // namespace

// Each exit code of the documented table, from each command: 0 done, 1 for
// input or output that failed, 2 for a command line that cannot be run (an
// output that would replace an input among them), each failure with its
// message. Ended by SIGINT, SIGTERM or SIGHUP, a run ends as the signal
// would (hostile_test.cpp), and so by SIGPIPE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "price_fixtures.h"
#include "tool_process.h"

namespace {

TEST(ExitCodes, EveryCommandUsesTheDocumentedTable) {
    ScratchFolder folder;
    const std::string input = folder.Write("in/p.csv", CsvText(SwingBars(40)));
    const std::string bad = folder.Write("bad/b.csv", "date,open,high,low\n2021-03-01,1,x,1\n");
    const std::string in = folder.File("in");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{"analyze", input}, 0},
        {{"scan", in}, 0},
        {{"history", input}, 0},
        // A file that cannot be read or analysed, a destination that cannot
        // be written.
        {{"analyze", bad}, 1},
        {{"scan", folder.File("bad")}, 1},
        {{"history", bad}, 1},
        {{"analyze", input, "-o", folder.File("no/such/out.csv")}, 1},
        {{"scan", in, "-o", folder.File("no/such/out.csv")}, 1},
        {{"history", input, "-o", folder.File("no/such/out.csv")}, 1},
        // A command line that cannot be run.
        {{"analyze", input, "--no-such-option"}, 2},
        {{"scan", in, "--jobs", "0"}, 2},
        {{"history"}, 2},
        {{"analyze", input, "-o", input}, 2},
        {{"scan", in, "-o", input}, 2},
        {{"history", input, "-o", input}, 2},
        {{}, 2},
    };
    const std::string before = ReadFile(input);
    for (const Case& c : cases) {
        std::string line = "strokeseg";
        for (const std::string& a : c.arguments) line += " " + a;
        SCOPED_TRACE(line);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode != 0) {
            EXPECT_FALSE(run.err.empty());
        }
    }
    EXPECT_EQ(ReadFile(input), before);
}

// Output to a pipe whose reader has gone ends the run as SIGPIPE would,
// without a message, as for any tool in a pipeline (| head).
TEST(ExitCodes, AReaderThatLeavesEndsTheRunSilently) {
    ScratchFolder folder;
    folder.Write("p.csv", CsvText(SwingBars(5000)));  // more than a pipe holds
    const ToolRun run = RunToolInShell(
        "(strokeseg analyze p.csv; echo $? > status) | head -c 1 > /dev/null; cat status",
        folder.path());
    EXPECT_EQ(run.out, "141\n");  // 128 + SIGPIPE
    EXPECT_EQ(run.err, "");
}

}  // namespace

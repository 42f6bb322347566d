// strokeseg on a hostile machine: endless inputs, too little memory, signals
// in the middle of a write, odd destinations and folder trees. Whatever
// happens, no temporary file stays behind and an earlier result is intact.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "price_fixtures.h"
#include "support/sanitized.h"
#include "tool_output.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

bool HasTemporary(const ScratchFolder& folder) {
    for (const std::string& name : folder.Names()) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
    }
    return false;
}

ToolConditions Unlimited() { return ToolConditions(); }

ToolConditions Signal(int signal, std::function<bool()> when) {
    ToolConditions conditions;
    conditions.signal = signal;
    conditions.signalWhen = std::move(when);
    return conditions;
}

ToolConditions FileSize(long long bytes) {
    ToolConditions conditions;
    conditions.fileSize = bytes;
    return conditions;
}

ToolConditions AddressSpace(long long bytes) {
    ToolConditions conditions;
    conditions.addressSpace = bytes;
    return conditions;
}

// Every folder above path may be entered by others, and path and the
// library beside it read and run.
bool OthersMayRun(const std::string& path) {
    const fs::path tool(path);
    for (fs::path p = tool.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none) return false;
    }
    const auto mode = fs::status(tool).permissions();
    return (mode & fs::perms::others_exec) != fs::perms::none &&
           (mode & fs::perms::others_read) != fs::perms::none;
}

struct Hostile {
    const char* name;
    std::vector<std::string> arguments;  // "OUT" stands for the earlier result's path
    ToolConditions conditions;
    int exitCode;         // -1: ended by conditions.signal
    std::string message;  // OUT stands for the earlier result's path
};

TEST(Hostile, FailsCleanlyAndLeavesTheEarlierResult) {
    ScratchFolder folder;
    // Large enough that writing its result takes a while: the signals below
    // arrive while the temporary file is being written.
    const std::string big = folder.Write("big.day", DayBytes(SwingBars(2000000)));
    const auto writing = [&folder] { return HasTemporary(folder); };
    const std::string limit =
        "/dev/zero: cannot read: more than 256 MB from an input of unknown "
        "size (a pipe or a device); save it to a file first";
    std::vector<Hostile> cases;
    for (const char* format : {"day", "csv"}) {
        cases.push_back(Hostile{"an endless device",
                                {"analyze", "/dev/zero", "--format", format},
                                Unlimited(),
                                1,
                                limit});
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        cases.push_back(Hostile{"a signal while the result is written",
                                {"analyze", big},
                                Signal(signal, writing),
                                -1,
                                ""});
    }
    if (!kSanitized) {
        // The file (64 MB) and its columns (52 MB in analyze, fewer in the
        // history) alone need more than this.
        for (const char* command : {"analyze", "history"}) {
            cases.push_back(Hostile{"out of memory",
                                    {command, big},
                                    AddressSpace(96ll << 20),
                                    1,
                                    big + ": out of memory; nothing was written"});
        }
    }
    // A file-size limit is a write error like a full disk, not the signal
    // that would end the run and leave its temporary file.
    for (const char* command : {"analyze", "history"}) {
        cases.push_back(Hostile{"a file-size limit",
                                {command, big},
                                FileSize(1 << 20),
                                1,
                                "OUT: cannot write: File too large"});
    }
    for (Hostile& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments.front() + " " + c.arguments.back());
        const std::string output = folder.Write("out.csv", "previous result\n");
        const std::vector<std::string> before = folder.Names();
        c.arguments.insert(c.arguments.end(), {"-o", output});
        const ToolRun run = RunToolUnder(c.arguments, c.conditions);
        if (c.exitCode < 0) {
            EXPECT_EQ(run.signal, c.conditions.signal) << run.err;
        } else {
            EXPECT_EQ(run.exitCode, c.exitCode);
            const size_t out = c.message.find("OUT");
            if (out != std::string::npos) c.message.replace(out, 3, output);
            EXPECT_EQ(run.err, "strokeseg: " + c.message + "\n");
        }
        EXPECT_EQ(ReadFile(output), "previous result\n");
        EXPECT_EQ(folder.Names(), before);
    }
}

// A temporary file that a killed run left behind is removed by the next run
// to the same destination once its process is gone; one of a live process
// is not touched.
TEST(Hostile, RemovesStaleTemporariesOfItsOwnNaming) {
    ScratchFolder folder;
    const std::string input = folder.Write("p.csv", CsvText(SwingBars(50)));
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".out.csv." + std::to_string(gone) + ".0.tmp";
    const std::string live = ".out.csv." + std::to_string(getpid()) + ".0.tmp";
    folder.Write(stale, "left by a killed run");
    folder.Write(live, "being written");
    folder.Write(".other.csv." + std::to_string(gone) + ".0.tmp", "another destination's");

    const ToolRun run = RunTool({"analyze", input, "-o", folder.File("out.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> names = folder.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), stale), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), live), 1);
    EXPECT_EQ(names.size(), 4u);  // p.csv, out.csv, the live one, the other's
}

// A name near the file-name limit still gets its result (the temporary
// name is shortened, not the destination's), and a replaced file keeps its
// permission bits.
TEST(Hostile, DestinationsKeepTheirNamesAndPermissions) {
    ScratchFolder folder;
    const std::string input = folder.Write("p.csv", CsvText(SwingBars(50)));
    const ToolRun expected = RunTool({"analyze", input});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;

    const std::string longName = folder.File(std::string(251, 'r') + ".csv");
    ToolRun run = RunTool({"analyze", input, "-o", longName});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(longName), expected.out);

    for (const mode_t mode : std::initializer_list<mode_t>{0600, 0640, 0755}) {
        SCOPED_TRACE(mode);
        const std::string output = folder.Write("kept.csv", "previous\n");
        ASSERT_EQ(chmod(output.c_str(), mode), 0);
        run = RunTool({"analyze", input, "-o", output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        struct stat status;
        ASSERT_EQ(stat(output.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(ReadFile(output), expected.out);
    }
    EXPECT_FALSE(HasTemporary(folder));
}

// The processes that hold the file of inode (of device) open, by their
// descriptors in /proc.
std::vector<long> HoldersOf(dev_t device, ino_t inode) {
    std::vector<long> holders;
    std::error_code code;
    for (const auto& process : fs::directory_iterator("/proc", code)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code listCode;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", listCode)) {
            struct stat status;
            if (stat(fd.path().c_str(), &status) == 0 && status.st_dev == device &&
                status.st_ino == inode) {
                holders.push_back(std::stol(name));
                break;
            }
        }
    }
    return holders;
}

// A large earlier result is let go of by a helper after the run: the new
// result is in place when the run ends, and the old file is not held open
// for long by anyone, nor by a helper that holds the run's other files.
TEST(Hostile, ALargeReplacedResultIsReleasedAfterTheRun) {
    ScratchFolder folder;
    const std::string input = folder.Write("p.csv", CsvText(SwingBars(50)));
    const ToolRun csv = RunTool({"analyze", input});
    const ToolRun json = RunTool({"analyze", input, "--json"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    ASSERT_EQ(json.exitCode, 0) << json.err;

    for (const auto& [name, expected] :
         {std::pair{"large.csv", csv.out}, {"large.json", json.out}}) {
        SCOPED_TRACE(name);
        const std::string output = folder.Write(name, std::string(9 << 20, 'x'));
        struct stat old;
        ASSERT_EQ(stat(output.c_str(), &old), 0);
        const std::string zones = folder.Write("zones.csv", std::string(9 << 20, 'z'));
        struct stat oldZones;
        ASSERT_EQ(stat(zones.c_str(), &oldZones), 0);
        const ToolRun run = RunTool({"analyze", input, "-o", output, "--zones", zones});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(output), expected);
        EXPECT_EQ(ReadFile(zones).substr(0, 6), "level,");
        EXPECT_FALSE(HasTemporary(folder));
        bool released = false;
        for (int wait = 0; wait < 1000 && !released; ++wait) {
            released = HoldersOf(old.st_dev, old.st_ino).empty() &&
                       HoldersOf(oldZones.st_dev, oldZones.st_ino).empty();
            if (!released) usleep(10000);
        }
        EXPECT_TRUE(released) << "the replaced files are still held 10 s after the run";
    }
}

// Destinations that are no plain file, in every command: a name that stands
// for an open descriptor is written through it, where the shell's
// redirection left it (appending, after what came before); a named pipe and
// a device are written directly; a link leads to its file, made when it does
// not exist yet, and a loop of links is refused. Nothing else appears.
TEST(Hostile, WritesThroughDestinationsThatAreNoPlainFile) {
    ScratchFolder folder;
    const std::string input = folder.Write("in/p.csv", CsvText(SwingBars(60)));
    struct Command {
        const char* name;
        std::string line;  // the command without -o
    };
    const std::vector<Command> commands = {{"analyze", "strokeseg analyze in/p.csv"},
                                           {"scan", "strokeseg scan in"},
                                           {"history", "strokeseg history in/p.csv"}};
    struct Destination {
        const char* name;
        std::string script;  // CMD stands for the command, its -o to follow
        std::string file;    // what holds the result afterwards
        std::string before;  // what file held before the run, kept before the result
        std::string after;   // what the script writes after the run
        bool stderrToo;      // the tool's own messages to stderr land in file too
    };
    const std::vector<Destination> destinations = {
        {"/dev/stdout appended to", "printf 'keep\\n' > log.txt; CMD -o /dev/stdout >> log.txt",
         "log.txt", "keep\n", "", false},
        {"/dev/stdout among other output",
         "{ echo before; CMD -o /dev/stdout; echo after; } > all.txt", "all.txt", "before\n",
         "after\n", false},
        {"/dev/stderr appended to", "printf 'keep\\n' > log.txt; CMD -o /dev/stderr 2>> log.txt",
         "log.txt", "keep\n", "", true},
        {"/proc/self/fd/N", "printf 'keep\\n' > log.txt; CMD -o /proc/self/fd/3 3>> log.txt",
         "log.txt", "keep\n", "", false},
        {"/dev/fd/N", "{ echo before >&4; CMD -o /dev/fd/4; } 4> all.txt", "all.txt", "before\n",
         "", false},
        {"a link to /dev/stdout",
         "ln -s /dev/stdout out.csv; printf 'keep\\n' > log.txt; CMD -o out.csv >> log.txt",
         "log.txt", "keep\n", "", false},
        {"a named pipe", "mkfifo pipe; cat pipe > got.txt & CMD -o pipe; wait", "got.txt", "", "",
         false},
        {"a dangling link, its file made",
         "ln -s made.csv out.csv; CMD -o out.csv && test -L out.csv", "made.csv", "", "", false},
        {"a link to a link to a file",
         "printf old > real.csv; ln -s real.csv middle.csv; ln -s middle.csv out.csv; "
         "CMD -o out.csv && test -L out.csv && test -L middle.csv",
         "real.csv", "", "", false},
    };
    for (const Command& command : commands) {
        const ToolRun plain = RunToolInShell(command.line, folder.path());
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        ASSERT_FALSE(plain.out.empty());
        for (const Destination& d : destinations) {
            SCOPED_TRACE(std::string(command.name) + " to " + d.name);
            std::string script = d.script;
            script.replace(script.find("CMD"), 3, command.line);
            const ToolRun run = RunToolInShell(script, folder.path());
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(ReadFile(folder.File(d.file)),
                      d.before + plain.out + (d.stderrToo ? plain.err : "") + d.after);
            EXPECT_FALSE(HasTemporary(folder));
            for (const std::string& name : folder.Names()) {
                if (name != "in") fs::remove(folder.File(name));
            }
        }
        // A device takes the result and nothing is made; a loop of links is
        // refused, and nothing is made either.
        const ToolRun device = RunToolInShell(command.line + " -o /dev/null", folder.path());
        EXPECT_EQ(device.exitCode, 0) << device.err;
        EXPECT_EQ(device.out, "");
        const ToolRun loop = RunToolInShell(
            "ln -s b.csv a.csv; ln -s a.csv b.csv; " + command.line + " -o a.csv", folder.path());
        EXPECT_EQ(loop.exitCode, 1);
        EXPECT_EQ(loop.err,
                  "strokeseg: a.csv: the symbolic link leads round in a loop (or through more "
                  "than 40 links); point it at a file\n");
        fs::remove(folder.File("a.csv"));
        fs::remove(folder.File("b.csv"));
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"in"});
    }
}

// What scan finds that is neither a folder nor a file it reads is named with
// the reason and fails the run, the rest analysed: links that lead nowhere
// or round in a loop, whatever their names, and pipes, devices and links to
// them under a price file's name. A pipe by another name is no price file.
TEST(Hostile, ScanListsWhatItSkipsAndWhy) {
    ScratchFolder folder;
    const std::string tree = folder.File("tree");
    folder.Write("tree/a.csv", CsvText(SwingBars(40)));
    ASSERT_EQ(mkfifo((tree + "/feed.csv").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((tree + "/notes").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tree + "/zero.day");
    fs::create_symlink("nowhere.csv", tree + "/gone.csv");
    fs::create_symlink("../moved", tree + "/old");
    fs::create_symlink("loop2.csv", tree + "/loop1.csv");
    fs::create_symlink("loop1.csv", tree + "/loop2.csv");

    const ToolRun run = RunTool({"scan", tree});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(SplitCsv(run.out).size(), 2u) << run.out;  // the header and a.csv
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = run.err.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(run.err.substr(start, end - start));
    }
    std::sort(lines.begin(), lines.end());
    const std::string at = "strokeseg: " + tree + "/";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         at + "feed.csv: a named pipe, not a file (skipped)",
                         at + "gone.csv: the link leads to nowhere.csv, which does not exist "
                              "(skipped)",
                         at + "loop1.csv: the link leads round in a loop (skipped)",
                         at + "loop2.csv: the link leads round in a loop (skipped)",
                         at + "old: the link leads to ../moved, which does not exist (skipped)",
                         at + "zero.day: a device, not a file (skipped)",
                         "strokeseg: 1 of 1 files analysed, some failed",
                     }));
}

// A file name need not be UTF-8; the JSON that names it stays valid.
TEST(Hostile, JsonStaysValidForANameThatIsNoUtf8) {
    ScratchFolder folder;
    const std::string input = folder.Write("p\xFF\xE4-.csv", CsvText(SwingBars(50)));
    const ToolRun run = RunTool({"analyze", input, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);  // throws on invalid UTF-8
    EXPECT_EQ(json.at("file").get<std::string>(), folder.File("p\xEF\xBF\xBD\xEF\xBF\xBD-.csv"));
}

// Links to folders are followed, each folder once however many ways lead to
// it (a loop included); a folder that cannot be listed is named and fails
// the run; a file or a missing folder in place of a folder is said plainly.
TEST(Hostile, ScanFollowsFolderLinksSafelyAndNamesWhatItCannotList) {
    ScratchFolder folder;
    const std::string a = folder.Write("tree/a.csv", CsvText(SwingBars(40)));
    const std::string b = folder.Write("elsewhere/b.csv", CsvText(SwingBars(45)));
    fs::create_directory_symlink("../elsewhere", folder.File("tree/linked"));
    fs::create_directory_symlink("..", folder.File("tree/loop"));
    fs::create_directory_symlink("../elsewhere", folder.File("tree/again"));

    ToolRun run = RunTool({"scan", folder.File("tree")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    CsvRows rows = SplitCsv(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;  // the header, a.csv, b.csv once
    EXPECT_EQ(rows[1][0], folder.File("tree/a.csv"));
    EXPECT_NE(rows[2][0].find("b.csv"), std::string::npos);

    run = RunTool({"scan", a, folder.File("none")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "strokeseg: " + a +
                           ": is a file, not a folder; strokeseg analyze reads one file\n"
                           "strokeseg: " +
                           folder.File("none") +
                           ": no such folder\n"
                           "strokeseg: 0 of 0 files analysed, some failed\n");

    // Root lists every folder: as root, the tool runs as nobody (65534),
    // where nobody may run it.
    ToolConditions conditions;
    if (geteuid() == 0) {
        if (!OthersMayRun(ToolPath())) GTEST_SKIP() << "nobody may not run " << ToolPath();
        conditions.user = 65534;
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    }
    const std::string closed = folder.File("tree/closed");
    fs::create_directory(closed);
    folder.Write("tree/closed/c.csv", CsvText(SwingBars(40)));
    ASSERT_EQ(chmod(closed.c_str(), 0), 0);
    run = RunToolUnder({"scan", folder.File("tree")}, conditions);
    chmod(closed.c_str(), 0755);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("strokeseg: " + closed +
                           ": cannot list the folder: Permission denied (skipped)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(SplitCsv(run.out).size(), 3u);
}

}  // namespace

// strokeseg: the stroke and segment analysis of the plug-in, run on price
// files outside the terminal.
//
//   strokeseg analyze FILE [-o OUT] [--json] [--chart FILE.svg|.html] ...
//   strokeseg scan DIR... [-o summary.csv] [--jobs N] ...
//   strokeseg history FILE [-o OUT] ...
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

#include "analyze_command.h"
#include "exit_codes.h"
#include "history_command.h"
#include "native_path.h"
#include "output_file.h"
#include "price_readers.h"
#include "price_text.h"
#include "scan_command.h"

namespace strokeseg::cli {
namespace {

// CLI11 takes an empty string from a validator as acceptance and any other text as the reason it
// shows for refusing, so each branch returns one or the other.
const CLI::Validator kPowerOfTen(
    [](std::string& text) {
        long long value = 0;
        try {
            // Text without leading digits and a number beyond long long both make stoll throw.
            // Catching them here turns either one into a message of the parser instead of an
            // exception that leaves it.
            value = std::stoll(text);
        } catch (...) {
            return std::string("must be a whole number");
        }
        return readers::IsPowerOfTen(value)
                   ? std::string()
                   : std::string("must be a power of ten from 1 to 1000000000");
    },
    "POWER OF TEN");

// The third series and how .day prices are scaled.
void AddReadingOptions(CLI::App* command, std::string* third, int32_t* priceScale,
                       CLI::Option** thirdOption) {
    *thirdOption = command
                       ->add_option("--third", *third,
                                    "third series of function 1, written at the first and "
                                    "the last bar: close (default), open or zero")
                       ->check(CLI::IsMember({"close", "open", "zero"}));
    // The greatest value the check accepts, 1000000000, still fits the int32_t behind the option
    // (at most 2147483647); the next power of ten would not.
    command
        ->add_option("--price-scale", *priceScale,
                     "integer prices of .day files are hundredths at 100 (default); some fund "
                     "and bond files need 1000")
        ->check(kPowerOfTen);
}

// Shared by analyze and scan. CLI11 keeps the addresses and writes through them during parse, so
// the variables behind these pointers must still exist then. The handle passed back in thirdOption
// lets the caller ask later whether --third was typed at all.
void AddCommonOptions(CLI::App* command, std::string* third, int32_t* priceScale,
                      std::string* library, CLI::Option** thirdOption) {
    AddReadingOptions(command, third, priceScale, thirdOption);
    command->add_option("--library", *library,
                        "plug-in library to analyse with (default: the one next to this program)");
}

// The format a file is read as, whatever its extension: a word the readers
// know.
void AddFormatOption(CLI::App* command, std::string* format) {
    // The help text and the check both take their words from the readers, so a format added there
    // appears here without a change.
    command
        ->add_option(
            "--format", *format,
            "read the file as " + readers::PriceFormatList("", "or") + " whatever its extension")
        ->check(CLI::IsMember(readers::PriceFormatWords()));
}

// The command line as UTF-8: on Windows the wide one, which holds every name
// that the narrow one in the code page would garble.
std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
    (void)argc, (void)argv;
    int count = 0;
    // The system allocates the array and its strings as one block, which a single LocalFree
    // releases. Each string has to be copied as UTF-8 before that.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(readers::Utf8Name(wide[i]));
    LocalFree(wide);
    SetConsoleOutputCP(CP_UTF8);  // messages name files in UTF-8
    return arguments;
#else
    // The program name stays at index 0, so the user's first word is arguments[1].
    return std::vector<std::string>(argv, argv + argc);
#endif
}

// Declares the options of all three subcommands, bound to local structs, then parses once and
// hands the struct of the chosen subcommand to its Run function, whose result becomes the exit
// code. Only parser errors are caught here; other exceptions go on to main.
int Run(int argc, char** argv) {
    CLI::App app{"strokeseg: strokes and segments of price histories, computed by the plug-in"};
    // Exactly one subcommand must be given, which is why the end of this function can take scan as
    // the remaining case without testing for it.
    app.require_subcommand(1);
    // On Windows CLI11 would read /x as an option; a path may start so.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "strokeseg 0.1.0");

    AnalyzeOptions analyze;
    CLI::Option* analyzeThird = nullptr;
    CLI::App* analyzeCommand = app.add_subcommand(
        "analyze",
        "analyse one price file: CSV (default) or JSON with the stroke and segment "
        "columns, and a chart");
    analyzeCommand
        ->add_option("file", analyze.input, "price file: " + readers::PriceFormatList(".", "or"))
        ->required();
    analyzeCommand->add_option("-o,--output", analyze.output,
                               "result file; - for stdout; none: stdout, or no result at all "
                               "with --chart");
    analyzeCommand->add_flag("--json", analyze.json,
                             "write JSON with the rows and the lists of stroke endpoints and "
                             "segment extremes");
    // The handle is kept because --colors and --last need this option: either one without --chart
    // is a usage error.
    CLI::Option* chartOption = analyzeCommand->add_option("--chart", analyze.chart,
                                                          "write a chart: FILE.svg or FILE.html");
    analyzeCommand->add_option("--zones", analyze.zones,
                               "write the pivot zones of both levels as a CSV table");
    // Holds the word only until parsing is done; it is then reduced to the flag chartGreenUp.
    // Without --colors it stays red-up and the flag becomes false.
    std::string colours = "red-up";
    analyzeCommand
        ->add_option("--colors", colours,
                     "candle colours: red-up (the terminal's, default) or green-up")
        ->check(CLI::IsMember({"red-up", "green-up"}))
        ->needs(chartOption);
    analyzeCommand
        ->add_option("--last", analyze.chartLast,
                     "chart only the last N bars (0: all); past 250000 bars the chart shows "
                     "the last 250000 unless this says otherwise")
        ->check(CLI::Range(int64_t{0}, std::numeric_limits<int64_t>::max(), "BARS"))
        ->needs(chartOption);
    AddFormatOption(analyzeCommand, &analyze.format);
    AddCommonOptions(analyzeCommand, &analyze.third, &analyze.priceScale, &analyze.library,
                     &analyzeThird);

    ScanOptions scan;
    CLI::Option* scanThird = nullptr;
    CLI::App* scanCommand =
        app.add_subcommand("scan", "analyse every " + readers::PriceFormatList(".", "and") +
                                       " file below the folders and write a summary CSV");
    scanCommand->add_option("folders", scan.folders, "folders to search")->required();
    scanCommand->add_option("-o,--output", scan.output, "summary file; - or none: stdout");
    // 0 is refused, so all cores are asked for by leaving the option out, not by a special number.
    scanCommand->add_option("--jobs", scan.jobs, "files analysed at once (default: all cores)")
        ->check(CLI::Range(1u, 1024u));
    AddCommonOptions(scanCommand, &scan.third, &scan.priceScale, &scan.library, &scanThird);

    HistoryOptions history;
    CLI::Option* historyThird = nullptr;
    CLI::App* historyCommand = app.add_subcommand(
        "history",
        "the as-of table of one price file: every stroke endpoint and segment extreme that "
        "the result at some bar held, with the bar at which it appeared and the one at which "
        "it disappeared (-1: still there at the end), for backtests that use no future");
    historyCommand
        ->add_option("file", history.input, "price file: " + readers::PriceFormatList(".", "or"))
        ->required();
    historyCommand->add_option("-o,--output", history.output, "table file; - or none: stdout");
    historyCommand->add_flag("--json", history.json,
                             "write JSON with the rows, their dates and whether each row still "
                             "there at the end is provisional");
    AddFormatOption(historyCommand, &history.format);
    historyCommand->add_option("--zones", history.zones,
                               "write the as-of history of the pivot zones as a CSV table");
    historyCommand->add_option("--chart", history.chart,
                               "write a chart of when each endpoint became known: FILE.svg or "
                               "FILE.html");
    // Takes the reading options alone, so history has no --library.
    AddReadingOptions(historyCommand, &history.third, &history.priceScale, &historyThird);

    // Owns the text that the pointers given to the parser refer to, so it must stay alive and
    // unchanged until parse returns.
    std::vector<std::string> arguments = Arguments(argc, argv);
    // CLI11 would take a word that names no subcommand for a stray argument
    // and say only that a subcommand is required.
    if (arguments.size() > 1 && !arguments[1].empty() && arguments[1][0] != '-') {
        std::string names;
        bool known = false;
        // An empty filter yields every subcommand defined above; the overload without an argument
        // would yield only those already parsed, which is none at this point.
        const std::vector<CLI::App*> subcommands = app.get_subcommands({});
        for (size_t i = 0; i < subcommands.size(); ++i) {
            known = known || subcommands[i]->get_name() == arguments[1];
            // Puts the separator before each name but the first: with three subcommands the result
            // is "analyze, scan and history".
            names += (i == 0                        ? ""
                      : i + 1 == subcommands.size() ? " and "
                                                    : ", ") +
                     subcommands[i]->get_name();
        }
        if (!known) {
            std::fprintf(stderr,
                         "strokeseg: unknown subcommand '%s'; the subcommands are %s "
                         "(strokeseg --help)\n",
                         readers::Printable(arguments[1]).c_str(), names.c_str());
            return kExitUsage;
        }
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    try {
        // Fills the option structs and runs the checks attached above; a failed check arrives as a
        // ParseError too. The exit call in the handler prints the help, the version or the
        // complaint, and returns 0 for the first two.
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& e) {
        // --help and --version are successes; every other complaint of the
        // parser is a usage error.
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }

    if (historyCommand->parsed()) {
        // Counts how often the option was typed, so "--third close" differs from leaving it out
        // although both mean the default series.
        history.thirdAsked = historyThird->count() > 0;
        return RunHistory(history);
    }

    if (analyzeCommand->parsed()) {
        analyze.thirdAsked = analyzeThird->count() > 0;
        analyze.chartGreenUp = colours == "green-up";
        return RunAnalyze(analyze);
    }
    scan.thirdAsked = scanThird->count() > 0;
    return RunScan(scan);
}

}  // namespace
}  // namespace strokeseg::cli

int main(int argc, char** argv) {
    // Comes before any output is opened, so that a signal during the run finds the handlers in
    // place.
    strokeseg::cli::InstallTemporaryFileCleanup();
    try {
        const int code = strokeseg::cli::Run(argc, argv);
        // Runs after Run has returned, when its outputs are finished, and whatever the exit code
        // was. An exception skips it, and the end of the process then closes the held descriptors.
        strokeseg::cli::CloseReplacedFiles();
        return code;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand first to be reached.
        // Its message is fixed text that needs no string to be built.
        std::fprintf(stderr, "strokeseg: out of memory; nothing was written\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "strokeseg: %s; nothing was written\n", e.what());
    }
    // Reached only from the two handlers above.
    return strokeseg::cli::kExitFailed;
}

#include "analyze_command.h"

#include <cctype>
#include <cstdio>
#include <new>

#include "chart_file.h"
#include "exit_codes.h"
#include "native_path.h"
#include "output_file.h"
#include "output_paths.h"
#include "price_analysis.h"
#include "price_file.h"
#include "result_formats.h"
#include "zone_table.h"

namespace strokeseg::cli {

namespace {

int Fail(const std::string& message, int code = kExitFailed) {
    std::fprintf(stderr, "strokeseg: %s\n", message.c_str());
    return code;
}

int Analyze(const AnalyzeOptions& options) {
    std::string error;
    OutputForms forms;
    if (!ChooseOutputs(
            options.input, options.output, options.json, options.chart,
            {{options.output, "result"}, {options.chart, "chart"}, {options.zones, "zone table"}},
            &forms, &error)) {
        return Fail(error, kExitUsage);
    }
    // A chart without -o is all that is asked for; -o - still puts the
    // result on standard output beside it.
    const bool table = !options.output.empty() || options.chart.empty();

    readers::PriceRead read;
    ThirdSeries third = ThirdSeries::Close;
    if (!ReadPricesAndThird(options.input, options.format, options.priceScale, options.third,
                            options.thirdAsked, &read, &third, &error)) {
        return Fail(error);
    }

    CalcLibrary library;
    if (!OpenCalcLibrary(options.library, &library, &error)) return Fail(error);
    Analysis analysis;
    if (!Analyse(library, read.history, third, &analysis, &error)) {
        return Fail(options.input + ": " + error);
    }

    std::string chart;
    if (!options.chart.empty()) {
        const std::string title = readers::Utf8Name(readers::PathOf(options.input).filename());
        const ChartRequest request{options.chart, options.chartGreenUp, options.chartLast};
        std::string warning;
        if (!RenderChartFor(request, title, read.history, analysis, &chart, &warning, &error)) {
            return Fail(error);
        }
        if (!warning.empty()) std::fprintf(stderr, "strokeseg: %s\n", warning.c_str());
    }

    // Every file is written in full before any of them is put in place. The
    // result goes to its temporary file chunk by chunk as it is formatted;
    // only for standard output is it held whole until the end. A file not
    // committed is removed when its PendingFile goes, on every way out.
    PendingFile resultFile, chartFile, zonesFile;
    const bool toFile = !IsStandardOutput(options.output);
    const std::string zoneTable =
        options.zones.empty() ? std::string() : ZoneTableCsv(read.history, analysis.zones);
    std::string standardOutput;
    bool ok = !toFile || resultFile.Open(options.output, &error);
    if (ok && table) {
        ChunkedText result([&](std::string_view chunk) {
            if (!toFile) {
                standardOutput.append(chunk);
                return true;
            }
            return resultFile.Write(chunk, &error);
        });
        if (forms.json) {
            WriteAnalysisJson(options.input, read.history, analysis, third, &result);
        } else {
            WriteAnalysisCsv(read.history, analysis, &result);
        }
        ok = result.Finish();
    }
    // Everything is made: the bars and the series go back to the system
    // while the disk still takes the result, not after it.
    read = readers::PriceRead();
    analysis = Analysis();
    if (ok && table && toFile) ok = resultFile.Close(&error);
    if (ok && !options.chart.empty()) ok = chartFile.WriteWhole(options.chart, chart, &error);
    if (ok && !options.zones.empty()) ok = zonesFile.WriteWhole(options.zones, zoneTable, &error);
    ok = ok && resultFile.Commit(&error) && chartFile.Commit(&error) && zonesFile.Commit(&error);
    if (!ok) return Fail(error);
    if (table && !toFile && !WriteStandardOutput(standardOutput, &error)) return Fail(error);
    return kExitOk;
}

}  // namespace

int RunAnalyze(const AnalyzeOptions& options) {
    try {
        return Analyze(options);
    } catch (const std::bad_alloc&) {
        return Fail(options.input + ": out of memory; nothing was written");
    }
}

}  // namespace strokeseg::cli

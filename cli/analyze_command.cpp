#include "analyze_command.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "analysis.h"
#include "chart_file.h"
#include "output_file.h"
#include "price_file.h"
#include "result_formats.h"

namespace strokeseg::cli {

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "strokeseg: %s\n", message.c_str());
    return 1;
}

// Refuses outputs that would replace the input or each other.
bool CheckOutputs(const AnalyzeOptions& options, std::string* error) {
    const bool toFile = !IsStandardOutput(options.output);
    for (const std::string* path : {&options.output, &options.chart}) {
        if (path->empty() || (path == &options.output && !toFile)) continue;
        if (*path == options.input || SameFile(*path, options.input)) {
            *error = *path + ": this is the input file; choose another output name";
            return false;
        }
    }
    if (toFile && !options.chart.empty() &&
        (options.chart == options.output || SameFile(options.chart, options.output))) {
        *error = options.chart + ": the chart and the result cannot be the same file";
        return false;
    }
    return true;
}

}  // namespace

int RunAnalyze(const AnalyzeOptions& options) {
    std::string error;
    if (!CheckOutputs(options, &error)) return Fail(error);

    const readers::PriceRead read =
        LoadPriceFile(options.input, options.format, options.priceScale);
    for (const std::string& message : read.messages) std::fprintf(stderr, "%s\n", message.c_str());
    if (!readers::ReadOk(read)) return Fail(read.error);

    ThirdSeries third = ThirdSeries::Close;
    std::string note;
    if (!ChooseThirdSeries(options.third, options.thirdAsked, read, options.input, &third, &note,
                           &error)) {
        return Fail(error);
    }
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());

    AnalysisLibrary library;
    if (!OpenAnalysisLibrary(options.library, &library, &error)) return Fail(error);
    Analysis analysis;
    if (!Analyse(library, read.history, third, &analysis, &error)) {
        return Fail(options.input + ": " + error);
    }

    std::string chart;
    if (!options.chart.empty()) {
        const std::string title = std::filesystem::path(options.input).filename().string();
        const ChartRequest request{options.chart, options.chartGreenUp, options.chartLast};
        std::string warning;
        if (!RenderChartFor(request, title, read.history, analysis, &chart, &warning, &error)) {
            return Fail(error);
        }
        if (!warning.empty()) std::fprintf(stderr, "strokeseg: %s\n", warning.c_str());
    }

    // Every file is written in full before any of them is put in place. The
    // result goes to its temporary file chunk by chunk as it is formatted;
    // only for standard output is it held whole until the end.
    std::vector<PendingFile> pending;
    pending.reserve(2);
    const bool toFile = !IsStandardOutput(options.output);
    std::string standardOutput;
    bool ok = true;
    if (toFile) {
        pending.emplace_back();
        ok = OpenPending(options.output, &pending.back(), &error);
    }
    if (ok) {
        PendingFile* file = toFile ? &pending.back() : nullptr;
        ChunkedText result([&](std::string_view chunk) {
            if (file == nullptr) {
                standardOutput.append(chunk);
                return true;
            }
            return WritePendingPart(file, chunk, &error);
        });
        if (options.json) {
            WriteAnalysisJson(options.input, read.history, analysis, third, &result);
        } else {
            WriteAnalysisCsv(read.history, analysis, &result);
        }
        ok = result.Finish() && (file == nullptr || ClosePending(file, &error));
    }
    if (ok && !options.chart.empty()) {
        pending.emplace_back();
        ok = WritePending(options.chart, chart, &pending.back(), &error);
    }
    for (PendingFile& file : pending) ok = ok && CommitPending(&file, &error);
    for (PendingFile& file : pending) DiscardPending(&file);
    if (!ok) return Fail(error);
    if (!toFile && !WriteStandardOutput(standardOutput, &error)) return Fail(error);
    return 0;
}

}  // namespace strokeseg::cli

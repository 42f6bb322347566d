#include "analyze_command.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "analysis.h"
#include "chart_file.h"
#include "output_file.h"
#include "price_file.h"
#include "result_formats.h"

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

    const PriceRead read = LoadPriceFile(options.input, options.format, options.priceScale);
    for (const std::string& message : read.messages) std::fprintf(stderr, "%s\n", message.c_str());
    if (!ReadOk(read)) return Fail(read.error);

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
    const bool analysed = Analyse(library, read.history, third, &analysis, &error);
    CloseAnalysisLibrary(&library);
    if (!analysed) return Fail(options.input + ": " + error);

    const std::string result = options.json
                                   ? AnalysisJson(options.input, read.history, analysis, third)
                                   : AnalysisCsv(read.history, analysis);
    std::string chart;
    if (!options.chart.empty()) {
        const std::string title = std::filesystem::path(options.input).filename().string();
        if (!RenderChartFor(options.chart, title, read.history, analysis, &chart, &error)) {
            return Fail(error);
        }
    }

    // Every file is written in full before any of them is put in place.
    std::vector<PendingFile> pending;
    auto stage = [&](const std::string& path, const std::string& content) {
        pending.emplace_back();
        return WritePending(path, content, &pending.back(), &error);
    };
    const bool toFile = !IsStandardOutput(options.output);
    bool ok = (!toFile || stage(options.output, result)) &&
              (options.chart.empty() || stage(options.chart, chart));
    for (PendingFile& file : pending) ok = ok && CommitPending(&file, &error);
    for (PendingFile& file : pending) DiscardPending(&file);
    if (!ok) return Fail(error);
    if (!toFile && !WriteStandardOutput(result, &error)) return Fail(error);
    return 0;
}

// Both calculation functions and their chain, called through funcTable as
// the terminal calls them, against a baseline pass that only touches the
// same series once: random walks, trends, the real sample histories and
// series that defeat the stroke lanes, each call on the next series of a
// pool unless the series is named ".repeat".
//
//   strokeseg_bench [--table_out=FILE] [google benchmark flags]
//
// Every benchmark reports bars/s, ns/bar, its ratio to the baseline of the
// same series and length, the working-table bytes per bar and the peak table
// bytes per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baseline_pass.h"
#include "bench_series.h"
#include "counting_work_table.h"
#include "ratio_reporter.h"
#include "segments/segments.h"
#include "strokes/strokes.h"
#include "strokeseg/strokeseg.h"

namespace {

// One seed for all lengths, so that each kind of work on a series of one length sees identical
// bars.
constexpr uint64_t kWalkSeed = 20240601;

struct Inputs {
    BarSeries bars;
    std::vector<float> marks;  // CalcStrokes of the bars: the input of CalcSegments
};

const FuncTableEntry* Table() {
    // Fetched on the first call and kept, so later lookups search the same table.
    static const FuncTableEntry* table = StrokesegFuncTable();
    return table;
}

CalcFunc Function(uint16_t number) { return StrokesegFindFunc(Table(), number); }

// The series a benchmark's calls take in turn. Fresh data, the default: a
// pool of series of one shape, each made from a seed of its own, so that the
// branch predictor cannot learn one series (a series fed again and again
// flatters code whose branches follow the prices); the pool holds at least
// two series and about 2^23 bars in all. Shapes that take no seed (the
// samples, flat bars) are one series. The rows of a series
// named with ".repeat" feed one series of the shape again and again, for
// comparison, and so do the stages, which are timed on a table taken before
// the timing.
using Pool = std::vector<Inputs>;

constexpr const char* kRepeated = ".repeat";

bool IsRepeated(const std::string& series) {
    return series.size() > std::strlen(kRepeated) &&
           series.compare(series.size() - std::strlen(kRepeated), std::string::npos, kRepeated) ==
               0;
}

std::string ShapeName(const std::string& series) {
    return IsRepeated(series) ? series.substr(0, series.size() - std::strlen(kRepeated)) : series;
}

// Benchmarks run in the order they are registered, the baseline first and
// each one's repetitions in a row, so one pool at a time is kept: the pools
// of the longest series take hundreds of megabytes each.
const Pool& PoolFor(const std::string& series, int32_t bars) {
    static std::pair<std::string, int32_t> key;
    static Pool pool;
    if (key == std::make_pair(series, bars) && !pool.empty()) return pool;
    key = {series, bars};
    pool.clear();
    const std::string shape = ShapeName(series);
    const bool fresh = !IsRepeated(series) && SeriesTakesSeed(shape);
    const int32_t count = fresh ? std::clamp((1 << 23) / bars, 2, 16) : 1;
    for (int32_t i = 0; i < count; ++i) {
        Inputs in;
        in.bars = NamedBars(shape, bars, kWalkSeed + static_cast<uint64_t>(i));
        in.marks.assign(static_cast<size_t>(bars), 0.0f);
        Function(STROKESEG_CALC_STROKES)(bars, in.marks.data(), in.bars.high.data(),
                                         in.bars.low.data(), in.bars.close.data());
        pool.push_back(std::move(in));
    }
    return pool;
}

enum class Work {
    Baseline,
    Strokes,
    StrokesSse2,    // CalcStrokes with the SSE2 lanes, whatever the processor has
    StrokesScalar,  // CalcStrokes with the scalar machine alone
    Segments,
    Chain,
    // The stages alone on a table taken before the timing, to tell the cost
    // of each pass from the cost of obtaining and first touching the table.
    Merge,
    // The stages build on each other: merged bars give stroke marks, marks give the stroke table,
    // the table gives segment endpoints, and the endpoints are filled into lines.
    MarkStrokes,
    StrokeTable,
    MarkSegments,
    FillLines,
};

bool IsStage(Work work) { return work >= Work::Merge; }

void RunWork(benchmark::State& state, const std::string& series, Work work) {
    const int32_t bars = static_cast<int32_t>(state.range(0));
    const Pool& pool = PoolFor(series, bars);
    if (IsStage(work) && pool.size() != 1) {
        state.SkipWithError("the stages are timed on one series");
        return;
    }
    std::vector<float> out(static_cast<size_t>(bars), 0.0f);
    std::vector<float> marks(static_cast<size_t>(bars), 0.0f);
    const CalcFunc strokes = Function(STROKESEG_CALC_STROKES);
    const CalcFunc segments = Function(STROKESEG_CALC_SEGMENTS);

    // The stages' tables, of the first series.
    const Inputs& first = pool.front();
    std::vector<strokeseg::MergedBar> merged;
    std::vector<strokeseg::StrokeRecord> strokeTable;
    std::vector<float> endpoints;
    int32_t mergedCount = 0, markCount = 0;
    if (IsStage(work)) {
        merged.resize(static_cast<size_t>(bars));
        strokeTable.resize(static_cast<size_t>(bars));
        endpoints.assign(static_cast<size_t>(bars), 0.0f);
        mergedCount = strokeseg::MergeInclusiveBars(bars, first.bars.high.data(),
                                                    first.bars.low.data(), merged.data());
        markCount = strokeseg::BuildStrokeTable(bars, first.marks.data(), strokeTable.data());
        strokeseg::MarkSegmentEndpoints(strokeTable.data(), markCount, endpoints.data());
    }

    ResetTableCounts();
    size_t next = 0;
    for (auto _ : state) {
        const Inputs& in = pool[next];
        next = next + 1 == pool.size() ? 0 : next + 1;
        const float* high = in.bars.high.data();
        const float* low = in.bars.low.data();
        const float* close = in.bars.close.data();
        switch (work) {
            case Work::Baseline: BaselinePass(bars, out.data(), high, low, close); break;
            case Work::Strokes: strokes(bars, out.data(), high, low, close); break;
            case Work::StrokesSse2:
                strokeseg::CalcStrokesOn(strokeseg::StrokePathSse2, bars, out.data(), high, low,
                                         close, nullptr);
                break;
            case Work::StrokesScalar:
                strokeseg::CalcStrokesOn(strokeseg::StrokePathScalar, bars, out.data(), high, low,
                                         close, nullptr);
                break;
            case Work::Segments: segments(bars, out.data(), in.marks.data(), high, low); break;
            case Work::Chain:
                strokes(bars, marks.data(), high, low, close);
                segments(bars, out.data(), marks.data(), high, low);
                break;
            case Work::Merge: strokeseg::MergeInclusiveBars(bars, high, low, merged.data()); break;
            case Work::MarkStrokes:
                strokeseg::MarkStrokeEndpoints(merged.data(), mergedCount, out.data());
                break;
            case Work::StrokeTable:
                strokeseg::BuildStrokeTable(bars, in.marks.data(), strokeTable.data());
                break;
            case Work::MarkSegments:
                strokeseg::MarkSegmentEndpoints(strokeTable.data(), markCount, out.data());
                break;
            case Work::FillLines:
                // The fill needs the bare endpoints each time; laying them
                // out again is not timed.
                state.PauseTiming();
                std::copy(endpoints.begin(), endpoints.end(), out.begin());
                state.ResumeTiming();
                strokeseg::FillSegmentLines(bars, out.data());
                break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }

    if (work == Work::Strokes || work == Work::StrokesSse2) {
        // Once more outside the timing, over the whole pool, to count the
        // lanes run again.
        double chunks = 0.0, recomputed = 0.0;
        const strokeseg::StrokePath path =
            work == Work::Strokes ? strokeseg::BestStrokePath(bars) : strokeseg::StrokePathSse2;
        for (const Inputs& in : pool) {
            strokeseg::StrokeRunReport report{};
            strokeseg::CalcStrokesOn(path, bars, out.data(), in.bars.high.data(),
                                     in.bars.low.data(), in.bars.close.data(), &report);
            chunks += report.chunks;
            recomputed += report.recomputed;
        }
        state.counters["lanes/call"] = chunks / static_cast<double>(pool.size());
        state.counters["reruns/call"] = recomputed / static_cast<double>(pool.size());
    }

    const TableCounts counts = CurrentTableCounts();
    using benchmark::Counter;
    state.counters["bars/s"] =
        Counter(static_cast<double>(bars), Counter::kIsIterationInvariantRate);
    state.counters["series"] = Counter(static_cast<double>(pool.size()));
    state.counters["table_B/bar"] =
        Counter(static_cast<double>(counts.peakBytes) / static_cast<double>(bars));
    state.counters["peak_table_B"] = Counter(static_cast<double>(counts.peakBytes));
    state.counters["tables/call"] =
        Counter(static_cast<double>(counts.tables) / static_cast<double>(state.iterations()));
    if (counts.liveBytes != 0) state.SkipWithError("a working table was not released");
}

void Register(const std::string& name, const std::string& series, Work work, int64_t bars) {
    const std::string full = name + "/" + series;
    // The lambda copies series and work, since it runs after this function has returned.
    benchmark::RegisterBenchmark(
        full.c_str(), [series, work](benchmark::State& state) { RunWork(state, series, work); })
        ->Arg(bars)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

// Each series with the works timed on it, the baseline first, at 10^3 to
// 10^7 bars.
void RegisterAll() {
    using Works = std::vector<std::pair<const char*, Work>>;
    const Works functions = {{"baseline", Work::Baseline},
                             {"CalcStrokes", Work::Strokes},
                             {"CalcStrokes.SSE2", Work::StrokesSse2},
                             {"CalcStrokes.scalar", Work::StrokesScalar},
                             {"CalcSegments", Work::Segments},
                             {"chain", Work::Chain}};
    const Works stages = {{"MergeInclusiveBars", Work::Merge},
                          {"MarkStrokeEndpoints", Work::MarkStrokes},
                          {"BuildStrokeTable", Work::StrokeTable},
                          {"MarkSegmentEndpoints", Work::MarkSegments},
                          {"FillSegmentLines", Work::FillLines}};
    const Works repeated = {{"baseline", Work::Baseline},
                            {"CalcStrokes", Work::Strokes},
                            {"CalcSegments", Work::Segments},
                            {"chain", Work::Chain}};
    Works repeatedWithStages = repeated;
    repeatedWithStages.insert(repeatedWithStages.end(), stages.begin(), stages.end());
    Works functionsWithStages = functions;
    functionsWithStages.insert(functionsWithStages.end(), stages.begin(), stages.end());
    // The equal runs defeat the stroke lanes' guess, and the zig-zags (one
    // tick and noisy) have every merged bar a fractal; flat bars leave
    // function 2 two marks.
    const std::pair<std::string, const Works*> table[] = {{"walk", &functions},
                                                          {"walk.repeat", &repeatedWithStages},
                                                          {"sample", &functionsWithStages},
                                                          {"trend", &repeated},
                                                          {"equal", &functions},
                                                          {"zigzag", &functions},
                                                          {"noisy", &functions},
                                                          {"flat", &repeated}};
    for (const auto& [series, works] : table) {
        for (int64_t bars = 1000; bars <= 10000000; bars *= 10) {
            for (const auto& [name, work] : *works) Register(name, series, work, bars);
        }
    }
}

void PrintShape() {
    for (const char* series : {"walk", "sample"}) {
        const BarShape shape = ShapeOf(NamedBars(series, 1000000, kWalkSeed));
        std::fprintf(
            stderr, "%-6s 10^6 bars: %.1f%% included in the bar before, %.1f%% equal high or low\n",
            series, 100.0 * shape.included, 100.0 * shape.equalHighOrLow);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string tableOut;
    bool json = false, fileOut = false;
    // The arguments that stay are moved forward over the removed flag, with the program name left
    // in place.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--table_out=", 12) == 0) {
            tableOut = arg + 12;
            continue;
        }
        // These two flags are merely noted and still passed on. Because main builds the reporters
        // itself, it has to know which ones the framework's flags ask for.
        if (std::strcmp(arg, "--benchmark_format=json") == 0) json = true;
        if (std::strncmp(arg, "--benchmark_out=", 16) == 0) fileOut = true;
        argv[kept++] = argv[i];
    }
    argc = kept;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    // Runs after the argument check, so a mistyped flag ends the program before any long series is
    // made.
    PrintShape();

    // Declared before the reporters that receive their addresses, so they are destroyed later.
    // Each reporter has its own table, and only the display's is written out at the end.
    RatioTable table, fileTable;
    std::unique_ptr<benchmark::BenchmarkReporter> display, file;
    if (json) {
        display = std::make_unique<RatioReporter<benchmark::JSONReporter>>(&table);
    } else {
        display = std::make_unique<RatioReporter<benchmark::ConsoleReporter>>(&table);
    }
    if (fileOut) file = std::make_unique<RatioReporter<benchmark::JSONReporter>>(&fileTable);
    // The file reporter is null unless --benchmark_out was given; the framework refuses a file
    // reporter without that flag.
    benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
    benchmark::Shutdown();

    if (!tableOut.empty()) {
        // Formatted after the run, when the reporters have seen all results.
        std::ofstream(tableOut) << table.Format();
    }
    return 0;
}

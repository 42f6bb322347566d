// Both calculation functions and their chain, called through funcTable as
// the terminal calls them, against a baseline pass that only touches the
// same series once, on a random walk and on the real sample histories.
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

constexpr uint64_t kWalkSeed = 20240601;

struct Inputs {
    BarSeries bars;
    std::vector<float> marks;  // CalcStrokes of the bars: the input of CalcSegments
};

const FuncTableEntry* Table() {
    static const FuncTableEntry* table = StrokesegFuncTable();
    return table;
}

CalcFunc Function(uint16_t number) { return StrokesegFindFunc(Table(), number); }

// Series are made on first use and kept for the whole run.
const Inputs& InputsFor(const std::string& series, int32_t bars) {
    static std::map<std::pair<std::string, int32_t>, std::unique_ptr<Inputs>> made;
    auto& slot = made[{series, bars}];
    if (!slot) {
        slot = std::make_unique<Inputs>();
        slot->bars = NamedBars(series, bars, kWalkSeed);
        slot->marks.assign(static_cast<size_t>(bars), 0.0f);
        Function(STROKESEG_CALC_STROKES)(bars, slot->marks.data(), slot->bars.high.data(),
                                         slot->bars.low.data(), slot->bars.close.data());
    }
    return *slot;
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
    MarkStrokes,
    StrokeTable,
    MarkSegments,
    FillLines,
};

void RunWork(benchmark::State& state, const std::string& series, Work work) {
    const int32_t bars = static_cast<int32_t>(state.range(0));
    const Inputs& in = InputsFor(series, bars);
    const float* high = in.bars.high.data();
    const float* low = in.bars.low.data();
    const float* close = in.bars.close.data();
    std::vector<float> out(static_cast<size_t>(bars), 0.0f);
    std::vector<float> marks(static_cast<size_t>(bars), 0.0f);
    const CalcFunc strokes = Function(STROKESEG_CALC_STROKES);
    const CalcFunc segments = Function(STROKESEG_CALC_SEGMENTS);

    std::vector<strokeseg::MergedBar> merged(static_cast<size_t>(bars));
    std::vector<strokeseg::StrokeRecord> strokeTable(static_cast<size_t>(bars));
    const int32_t mergedCount = strokeseg::MergeInclusiveBars(bars, high, low, merged.data());
    const int32_t markCount =
        strokeseg::BuildStrokeTable(bars, in.marks.data(), strokeTable.data());
    std::vector<float> endpoints(static_cast<size_t>(bars), 0.0f);
    strokeseg::MarkSegmentEndpoints(strokeTable.data(), markCount, endpoints.data());

    ResetTableCounts();
    for (auto _ : state) {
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
        // Once more outside the timing, to count the lanes run again.
        strokeseg::StrokeRunReport report{};
        const strokeseg::StrokePath path =
            work == Work::Strokes ? strokeseg::BestStrokePath(bars) : strokeseg::StrokePathSse2;
        strokeseg::CalcStrokesOn(path, bars, out.data(), high, low, close, &report);
        state.counters["lanes/call"] = report.chunks;
        state.counters["reruns/call"] = report.recomputed;
    }

    const TableCounts counts = CurrentTableCounts();
    using benchmark::Counter;
    state.counters["bars/s"] =
        Counter(static_cast<double>(bars), Counter::kIsIterationInvariantRate);
    state.counters["table_B/bar"] =
        Counter(static_cast<double>(counts.peakBytes) / static_cast<double>(bars));
    state.counters["peak_table_B"] = Counter(static_cast<double>(counts.peakBytes));
    state.counters["tables/call"] =
        Counter(static_cast<double>(counts.tables) / static_cast<double>(state.iterations()));
    if (counts.liveBytes != 0) state.SkipWithError("a working table was not released");
}

// Fresh data: the calls take the series of a pool in turn, each made from a
// seed of its own, so that the branch predictor cannot learn one series (a
// series fed again and again flatters branchy code). The pool holds at least
// two series and about 2^23 bars in all.
const std::vector<Inputs>& FreshPoolFor(const std::string& shape, int32_t bars) {
    static std::map<std::pair<std::string, int32_t>, std::unique_ptr<std::vector<Inputs>>> made;
    auto& slot = made[{shape, bars}];
    if (!slot) {
        slot = std::make_unique<std::vector<Inputs>>();
        const int32_t count = std::clamp((1 << 23) / bars, 2, 16);
        for (int32_t i = 0; i < count; ++i) {
            Inputs in;
            in.bars = NamedBars(shape, bars, kWalkSeed + static_cast<uint64_t>(i));
            in.marks.assign(static_cast<size_t>(bars), 0.0f);
            Function(STROKESEG_CALC_STROKES)(bars, in.marks.data(), in.bars.high.data(),
                                             in.bars.low.data(), in.bars.close.data());
            slot->push_back(std::move(in));
        }
    }
    return *slot;
}

void RunFresh(benchmark::State& state, const std::string& shape, Work work) {
    const int32_t bars = static_cast<int32_t>(state.range(0));
    const std::vector<Inputs>& pool = FreshPoolFor(shape, bars);
    std::vector<float> out(static_cast<size_t>(bars), 0.0f);
    std::vector<float> marks(static_cast<size_t>(bars), 0.0f);
    const CalcFunc strokes = Function(STROKESEG_CALC_STROKES);
    const CalcFunc segments = Function(STROKESEG_CALC_SEGMENTS);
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
            case Work::Segments: segments(bars, out.data(), in.marks.data(), high, low); break;
            case Work::Chain:
                strokes(bars, marks.data(), high, low, close);
                segments(bars, out.data(), marks.data(), high, low);
                break;
            default: state.SkipWithError("no fresh-data form of this work"); return;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["bars/s"] = benchmark::Counter(static_cast<double>(bars),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.counters["series"] = benchmark::Counter(static_cast<double>(pool.size()));
}

void RegisterFresh(const std::string& name, const std::string& shape, Work work, int64_t bars) {
    const std::string full = name + "/" + shape + ".fresh";
    benchmark::RegisterBenchmark(
        full.c_str(), [shape, work](benchmark::State& state) { RunFresh(state, shape, work); })
        ->Arg(bars)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

void Register(const std::string& name, const std::string& series, Work work, int64_t bars) {
    const std::string full = name + "/" + series;
    benchmark::RegisterBenchmark(
        full.c_str(), [series, work](benchmark::State& state) { RunWork(state, series, work); })
        ->Arg(bars)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
    const std::pair<const char*, Work> works[] = {{"baseline", Work::Baseline},
                                                  {"CalcStrokes", Work::Strokes},
                                                  {"CalcStrokes.SSE2", Work::StrokesSse2},
                                                  {"CalcStrokes.scalar", Work::StrokesScalar},
                                                  {"CalcSegments", Work::Segments},
                                                  {"chain", Work::Chain},
                                                  {"MergeInclusiveBars", Work::Merge},
                                                  {"MarkStrokeEndpoints", Work::MarkStrokes},
                                                  {"BuildStrokeTable", Work::StrokeTable},
                                                  {"MarkSegmentEndpoints", Work::MarkSegments},
                                                  {"FillSegmentLines", Work::FillLines}};
    for (const std::string series : {"walk", "sample"}) {
        for (int64_t bars = 1000; bars <= 10000000; bars *= 10) {
            for (const auto& [name, work] : works) Register(name, series, work, bars);
        }
    }
    // The series that defeat the lanes' guess: function 1 and the chain only.
    for (const std::string series : {"equal", "zigzag"}) {
        for (int64_t bars = 1000; bars <= 10000000; bars *= 10) {
            for (const auto& [name, work] : works) {
                if (work == Work::Baseline || work == Work::Strokes || work == Work::StrokesSse2 ||
                    work == Work::StrokesScalar || work == Work::Chain) {
                    Register(name, series, work, bars);
                }
            }
        }
    }
}

// Fresh data of three shapes: the functions and the chain, with their own
// baseline over the same pool.
void RegisterAllFresh() {
    const std::pair<const char*, Work> works[] = {{"baseline", Work::Baseline},
                                                  {"CalcStrokes", Work::Strokes},
                                                  {"CalcSegments", Work::Segments},
                                                  {"chain", Work::Chain}};
    for (const std::string shape : {"walk", "trend", "flat"}) {
        for (int64_t bars = 10000; bars <= 10000000; bars *= 10) {
            for (const auto& [name, work] : works) RegisterFresh(name, shape, work, bars);
        }
    }
}

void PrintShape() {
    for (const char* series : {"walk", "sample"}) {
        const BarShape shape = ShapeOf(InputsFor(series, 1000000).bars);
        std::fprintf(
            stderr, "%-6s 10^6 bars: %.1f%% included in the bar before, %.1f%% equal high or low\n",
            series, 100.0 * shape.included, 100.0 * shape.equalHighOrLow);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string tableOut;
    bool json = false, fileOut = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--table_out=", 12) == 0) {
            tableOut = arg + 12;
            continue;
        }
        if (std::strcmp(arg, "--benchmark_format=json") == 0) json = true;
        if (std::strncmp(arg, "--benchmark_out=", 16) == 0) fileOut = true;
        argv[kept++] = argv[i];
    }
    argc = kept;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    RegisterAllFresh();
    PrintShape();

    RatioTable table, fileTable;
    std::unique_ptr<benchmark::BenchmarkReporter> display, file;
    if (json) {
        display = std::make_unique<RatioReporter<benchmark::JSONReporter>>(&table);
    } else {
        display = std::make_unique<RatioReporter<benchmark::ConsoleReporter>>(&table);
    }
    if (fileOut) file = std::make_unique<RatioReporter<benchmark::JSONReporter>>(&fileTable);
    benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
    benchmark::Shutdown();

    if (!tableOut.empty()) {
        std::ofstream(tableOut) << table.Format();
    }
    return 0;
}

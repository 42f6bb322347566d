// The analysis library against the two plug-in calls on the same series: the
// batch lists (with both series); a stream fed one bar at a time, read at
// the end only, read after every bar, and fed a new value of the forming bar
// before each next bar with a read after every call (a live feed); a stream
// fed all bars in one call; and the as-of history of the whole series. The
// first and the last feed go through the C++ Stream too, which holds a lock
// for each call, against the C API without one. What the pivot zones cost:
// the zone search alone on the batch lists (which strokeseg_analyze runs as
// part of it), a stream read after every bar with its zones and their
// changes read too, and the as-of zone history beside the point history.
// The baseline of every row is function 1 and then function 2 on the whole
// series, through funcTable.
//
//   analysis_bench [--table_out=FILE] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "bench_series.h"
#include "ratio_reporter.h"
#include "strokes/stroke_machine.h"
#include "strokeseg/analysis.h"
#include "strokeseg/analysis.hpp"
#include "strokeseg/strokeseg.h"
#include "zones.h"

namespace {

// Both generated series take this seed, so one length gives the same bars on each run of a build;
// the sample series needs none.
constexpr uint64_t kWalkSeed = 20240601;

// A random walk with a steady drift upwards: long segments, few of them.
BarSeries TrendingWalkBars(int32_t count, uint64_t seed) {
    // Unlike RandomWalkBars, this uses std::normal_distribution, whose results the standard leaves
    // to the library, so the bars may differ between toolchains. The drift shows only at length:
    // over 10000 bars it adds about 200, against a random spread of about 100.
    std::mt19937_64 random(seed);
    std::normal_distribution<double> step(0.02, 1.0);
    BarSeries bars;
    double close = 100.0;
    for (int32_t i = 0; i < count; ++i) {
        const double open = close;
        close += step(random);
        // A second draw gives one reach for both ends of the bar. With open 100, close 101.2 and a
        // draw of -0.8 the reach is 0.4, so the bar runs from 99.6 to 101.6.
        const double reach = std::fabs(step(random)) * 0.5;
        bars.high.push_back(static_cast<float>((open > close ? open : close) + reach));
        bars.low.push_back(static_cast<float>((open > close ? close : open) - reach));
        bars.close.push_back(static_cast<float>(close));
    }
    return bars;
}

// Builds a series on its first request and keeps it until the program ends. Entries are never
// erased and each sits behind its own pointer, so a returned reference stays valid while the map
// grows. The map has no lock: call this from one thread.
const BarSeries& SeriesFor(const std::string& series, int32_t bars) {
    static std::map<std::pair<std::string, int32_t>, std::unique_ptr<BarSeries>> made;
    auto& slot = made[{series, bars}];
    if (!slot) {
        // A name other than walk or trend falls through to the samples. If the maker throws, the
        // slot stays empty and the next request tries again.
        slot = std::make_unique<BarSeries>(series == "walk"    ? RandomWalkBars(bars, kWalkSeed)
                                           : series == "trend" ? TrendingWalkBars(bars, kWalkSeed)
                                                               : TiledSampleBars(bars));
    }
    return *slot;
}

// Searches the table on each call, so RunWork fetches both functions once, before its timed loop.
CalcFunc Function(uint16_t number) { return StrokesegFindFunc(StrokesegFuncTable(), number); }

// The calls of a feed through the C API.
class CStream {
  public:
    CStream() : stream_(strokeseg_stream_new()) {}
    ~CStream() { strokeseg_stream_free(stream_); }
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;
    void Append(float high, float low, float third) {
        strokeseg_stream_append(stream_, high, low, third);
    }
    void UpdateLast(float high, float low, float third) {
        strokeseg_stream_update_last(stream_, high, low, third);
    }
    int64_t Changes() const { return strokeseg_stream_change_count(stream_); }
    int64_t Strokes() const { return strokeseg_stream_count(stream_, STROKESEG_STROKE); }

  protected:
    strokeseg_stream* stream_;
};

// A feed that reads the zones and what the call changed in them as well.
class CZoneStream : public CStream {
  public:
    int64_t Changes() const {
        return CStream::Changes() + strokeseg_stream_zone_change_count(stream_) +
               strokeseg_stream_zone_count(stream_, STROKESEG_STROKE);
    }
};

// The same through the C++ Stream, each call under its lock.
class CppStream {
  public:
    void Append(float high, float low, float third) { stream_.Append(high, low, third); }
    void UpdateLast(float high, float low, float third) { stream_.UpdateLast(high, low, third); }
    int64_t Changes() const { return static_cast<int64_t>(stream_.Changes().size()); }
    int64_t Strokes() const {
        return static_cast<int64_t>(stream_.Points(STROKESEG_STROKE).size());
    }

  private:
    strokeseg::analysis::Stream stream_;
};

// Bars one at a time, read after each call when asked; with update, each
// forming bar first shows only its open half.
template <typename Live>
int64_t Feed(const BarSeries& in, bool update, bool read) {
    Live live;
    const float* high = in.high.data();
    const float* low = in.low.data();
    const float* close = in.close.data();
    int64_t changes = 0;
    for (size_t j = 0; j < in.high.size(); ++j) {
        if (update) {
            live.Append(close[j] + 0.5f * (high[j] - close[j]), low[j] + 0.5f * (close[j] - low[j]),
                        close[j]);
            changes += live.Changes();
            live.UpdateLast(high[j], low[j], close[j]);
        } else {
            live.Append(high[j], low[j], close[j]);
        }
        if (read) changes += live.Changes();
    }
    benchmark::DoNotOptimize(changes);
    return live.Strokes();
}

// Machine and MachineFinish: the core's scalar stroke machine alone, fed every
// bar, and with the last window tested after every bar, as a stream needs.
enum class Work {
    Plugin,
    Analyze,
    Append,
    AppendRead,
    AppendUpdate,
    AppendLocked,
    AppendUpdateLocked,
    AppendAtOnce,
    History,
    ZoneSearch,
    AppendReadZones,
    ZoneHistory,
    Machine,
    MachineFinish
};

void RunWork(benchmark::State& state, const std::string& series, Work work) {
    const auto bars = static_cast<int32_t>(state.range(0));
    const BarSeries& in = SeriesFor(series, bars);
    const float* high = in.high.data();
    const float* low = in.low.data();
    const float* close = in.close.data();
    std::vector<float> marks(static_cast<size_t>(bars)), line(static_cast<size_t>(bars));
    const CalcFunc strokes = Function(STROKESEG_CALC_STROKES);
    const CalcFunc segments = Function(STROKESEG_CALC_SEGMENTS);
    int64_t items = 0;
    // The batch lists' points, for the zone search alone.
    std::vector<strokeseg_point> points[2];
    if (work == Work::ZoneSearch) {
        strokeseg_lists* lists = nullptr;
        if (strokeseg_analyze(bars, high, low, close, nullptr, nullptr, &lists) != STROKESEG_OK) {
            state.SkipWithError("no memory");
            return;
        }
        for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
            const strokeseg_point* p = strokeseg_lists_points(lists, level);
            points[level].assign(p, p + strokeseg_lists_count(lists, level));
        }
        strokeseg_lists_free(lists);
    }

    for (auto _ : state) {
        switch (work) {
            case Work::Plugin:
                strokes(bars, marks.data(), high, low, close);
                segments(bars, line.data(), marks.data(), nullptr, nullptr);
                break;
            case Work::Analyze: {
                strokeseg_lists* lists = nullptr;
                if (strokeseg_analyze(bars, high, low, close, marks.data(), line.data(), &lists) !=
                    STROKESEG_OK) {
                    state.SkipWithError("no memory");
                }
                items = strokeseg_lists_count(lists, STROKESEG_STROKE);
                strokeseg_lists_free(lists);
                break;
            }
            case Work::Append: items = Feed<CStream>(in, false, false); break;
            case Work::AppendRead: items = Feed<CStream>(in, false, true); break;
            case Work::AppendReadZones: items = Feed<CZoneStream>(in, false, true); break;
            case Work::ZoneSearch:
                for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
                    strokeseg::analysis::ZoneList zones;
                    strokeseg::analysis::FollowZones(&zones, points[level].data(),
                                                     static_cast<int32_t>(points[level].size()),
                                                     level);
                    items += static_cast<int64_t>(zones.zones.size());
                }
                break;
            case Work::ZoneHistory: {
                strokeseg_zone_history* history = nullptr;
                if (strokeseg_zone_history_build(bars, high, low, close, &history) !=
                    STROKESEG_OK) {
                    state.SkipWithError("no memory");
                }
                items = strokeseg_zone_history_count(history);
                strokeseg_zone_history_free(history);
                break;
            }
            case Work::AppendUpdate: items = Feed<CStream>(in, true, true); break;
            case Work::AppendLocked: items = Feed<CppStream>(in, false, false); break;
            case Work::AppendUpdateLocked: items = Feed<CppStream>(in, true, true); break;
            case Work::AppendAtOnce: {
                strokeseg_stream* stream = strokeseg_stream_new();
                if (strokeseg_stream_append_bars(stream, bars, high, low, close, nullptr) !=
                    STROKESEG_OK) {
                    state.SkipWithError("no memory");
                }
                items = strokeseg_stream_count(stream, STROKESEG_STROKE);
                strokeseg_stream_free(stream);
                break;
            }
            case Work::Machine:
            case Work::MachineFinish: {
                strokeseg::StrokeMachine machine =
                    strokeseg::StartStrokeMachine(0, high[0], low[0]);
                for (int32_t j = 1; j < bars; ++j) {
                    items += strokeseg::FeedStrokeBar(&machine, j, high[j], low[j]).finalized.kind;
                    if (work == Work::MachineFinish) {
                        items += strokeseg::FinishStrokeMachine(machine).endpoint.markBar;
                    }
                }
                break;
            }
            case Work::History: {
                strokeseg_history* history = nullptr;
                if (strokeseg_history_build(bars, high, low, close, &history) != STROKESEG_OK) {
                    state.SkipWithError("no memory");
                }
                items = strokeseg_history_count(history);
                strokeseg_history_free(history);
                break;
            }
        }
        benchmark::DoNotOptimize(items);
        benchmark::ClobberMemory();
    }
    state.counters["bars/s"] = benchmark::Counter(static_cast<double>(bars),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    if (work != Work::Plugin) state.counters["items"] = static_cast<double>(items);
}

void RegisterAll() {
    const std::pair<const char*, Work> works[] = {{"baseline", Work::Plugin},
                                                  {"analyze", Work::Analyze},
                                                  {"append", Work::Append},
                                                  {"append+read", Work::AppendRead},
                                                  {"append+update", Work::AppendUpdate},
                                                  {"append C++", Work::AppendLocked},
                                                  {"append+update C++", Work::AppendUpdateLocked},
                                                  {"append-at-once", Work::AppendAtOnce},
                                                  {"history", Work::History},
                                                  {"zone-search", Work::ZoneSearch},
                                                  {"append+read+zones", Work::AppendReadZones},
                                                  {"zone-history", Work::ZoneHistory},
                                                  {"machine", Work::Machine},
                                                  {"machine+finish", Work::MachineFinish}};
    for (const std::string series : {"walk", "trend", "sample"}) {
        for (int64_t bars = 1000; bars <= 10000000; bars *= 10) {
            for (const auto& [name, work] : works) {
                const std::string full = std::string(name) + "/" + series;
                benchmark::RegisterBenchmark(full.c_str(),
                                             [series, work = work](benchmark::State& state) {
                                                 RunWork(state, series, work);
                                             })
                    ->Arg(bars)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string tableOut;
    // Compacts argv in place, starting behind the program name. kept never passes i, so no
    // argument is overwritten before it is read.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // This program's own flag must be gone before the framework checks the arguments, or it
        // would be reported as unrecognized. The prefix is 12 characters long; if the flag is
        // repeated, the last one counts.
        if (std::strncmp(argv[i], "--table_out=", 12) == 0) {
            tableOut = argv[i] + 12;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    // Declared before the reporter, which receives its address, so that it outlives the reporter.
    RatioTable table;
    RatioReporter<benchmark::ConsoleReporter> display(&table);
    benchmark::RunSpecifiedBenchmarks(&display);
    benchmark::Shutdown();
    if (!tableOut.empty()) std::ofstream(tableOut) << table.Format();
    return 0;
}

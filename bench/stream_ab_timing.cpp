// Times two builds of the analysis library against each other in one
// process, so that the load of a shared machine falls on both alike:
//
//   stream_ab_timing LIBRARY_A LIBRARY_B [BARS [ROUNDS]]
//
// Each LIBRARY is a libstrokeseg_analysis.so. For the random walk, the trend
// and the tiled samples of BARS bars (10^6 unless given), every round feeds
// a stream of each build as analysis_bench's rows do: every bar appended at
// other values first, then updated to its own, the changes read after each
// call (update); every bar appended, the changes read after each (read);
// and the batch lists (analyze). The builds alternate, every other round in
// the order B, A. The program prints the median ns per bar of each, each
// feed against its own build's analyze, and the medians of the per-round
// ratios B/A.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_series.h"
#include "median.h"
#include "strokeseg/analysis.h"

namespace {

constexpr uint64_t kWalkSeed = 20240601;

struct Library {
    decltype(&strokeseg_stream_new) streamNew = nullptr;
    decltype(&strokeseg_stream_free) streamFree = nullptr;
    decltype(&strokeseg_stream_append) append = nullptr;
    decltype(&strokeseg_stream_update_last) updateLast = nullptr;
    decltype(&strokeseg_stream_change_count) changeCount = nullptr;
    decltype(&strokeseg_stream_count) count = nullptr;
    decltype(&strokeseg_analyze) analyze = nullptr;
    decltype(&strokeseg_lists_count) listsCount = nullptr;
    decltype(&strokeseg_lists_free) listsFree = nullptr;
};

template <typename Function>
bool Find(void* handle, const char* path, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(handle, name));
    if (*function == nullptr) std::fprintf(stderr, "stream_ab_timing: %s has no %s\n", path, name);
    return *function != nullptr;
}

bool Load(const char* path, Library* library) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "stream_ab_timing: %s\n", dlerror());
        return false;
    }
    return Find(handle, path, "strokeseg_stream_new", &library->streamNew) &&
           Find(handle, path, "strokeseg_stream_free", &library->streamFree) &&
           Find(handle, path, "strokeseg_stream_append", &library->append) &&
           Find(handle, path, "strokeseg_stream_update_last", &library->updateLast) &&
           Find(handle, path, "strokeseg_stream_change_count", &library->changeCount) &&
           Find(handle, path, "strokeseg_stream_count", &library->count) &&
           Find(handle, path, "strokeseg_analyze", &library->analyze) &&
           Find(handle, path, "strokeseg_lists_count", &library->listsCount) &&
           Find(handle, path, "strokeseg_lists_free", &library->listsFree);
}

enum Timed { Update, Read, Analyze, kTimed };

int64_t sink = 0;

double SecondsOf(const Library& library, Timed timed, const BarSeries& in,
                 std::vector<float>* strokes, std::vector<float>* segments) {
    const float* high = in.high.data();
    const float* low = in.low.data();
    const float* close = in.close.data();
    const auto bars = static_cast<int32_t>(in.high.size());
    const auto start = std::chrono::steady_clock::now();
    if (timed == Analyze) {
        strokeseg_lists* lists = nullptr;
        library.analyze(bars, high, low, close, strokes->data(), segments->data(), &lists);
        sink += library.listsCount(lists, STROKESEG_STROKE);
        library.listsFree(lists);
    } else {
        strokeseg_stream* stream = library.streamNew();
        int64_t changes = 0;
        for (int32_t j = 0; j < bars; ++j) {
            if (timed == Update) {
                library.append(stream, close[j] + 0.5f * (high[j] - close[j]),
                               low[j] + 0.5f * (close[j] - low[j]), close[j]);
                changes += library.changeCount(stream);
                library.updateLast(stream, high[j], low[j], close[j]);
            } else {
                library.append(stream, high[j], low[j], close[j]);
            }
            changes += library.changeCount(stream);
        }
        sink += changes + library.count(stream, STROKESEG_STROKE);
        library.streamFree(stream);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CompareOn(const char* series, int32_t bars, int32_t rounds, const Library (&builds)[2]) {
    const BarSeries in = NamedBars(series, bars, kWalkSeed);
    std::vector<float> strokes(in.high.size()), segments(in.high.size());
    std::vector<double> seconds[2][kTimed], ofAnalyze[2][kTimed], ratios[kTimed];
    for (int32_t round = 0; round < rounds; ++round) {
        double took[2][kTimed];
        for (int k = 0; k < 2; ++k) {
            const int b = round % 2 == 0 ? k : 1 - k;
            for (int timed = 0; timed < kTimed; ++timed) {
                took[b][timed] =
                    SecondsOf(builds[b], static_cast<Timed>(timed), in, &strokes, &segments);
            }
        }
        for (int timed = 0; timed < kTimed; ++timed) {
            for (int b = 0; b < 2; ++b) {
                seconds[b][timed].push_back(took[b][timed]);
                ofAnalyze[b][timed].push_back(took[b][timed] / took[b][Analyze]);
            }
            ratios[timed].push_back(took[1][timed] / took[0][timed]);
        }
    }
    const char* names[kTimed] = {"update", "read", "analyze"};
    for (int timed = 0; timed < kTimed; ++timed) {
        std::printf("%-6s %8d %-7s  A %7.2f (%5.2fx)  B %7.2f (%5.2fx) ns/bar  B/A %.3f\n", series,
                    bars, names[timed], Median(seconds[0][timed]) / bars * 1e9,
                    Median(ofAnalyze[0][timed]), Median(seconds[1][timed]) / bars * 1e9,
                    Median(ofAnalyze[1][timed]), Median(ratios[timed]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: stream_ab_timing LIBRARY_A LIBRARY_B [BARS [ROUNDS]]\n");
        return 2;
    }
    const long bars = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1000000;
    const long rounds = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 11;
    if (bars < 1000 || bars > 10000000 || rounds < 1 || rounds > 1001) {
        std::fprintf(stderr, "stream_ab_timing: BARS from 1000 to 10^7, ROUNDS from 1 to 1001\n");
        return 2;
    }
    Library builds[2];
    if (!Load(argv[1], &builds[0]) || !Load(argv[2], &builds[1])) return 1;
    for (const char* series : {"walk", "trend", "sample"}) {
        CompareOn(series, static_cast<int32_t>(bars), static_cast<int32_t>(rounds), builds);
    }
    return sink == 42 ? 3 : 0;
}

/*
 * Checks that the plug-in's two calculation functions give the same results when several threads
 * call them at once. One thread first computes the outputs for each sample price history, then the
 * workers repeat those calculations together and compare. Workers share the function pointers and
 * samples without writing to them, and each records mismatches in its own Worker, so no lock is
 * needed. The main thread reads those records after waiting for the threads.
 */
#include <windows.h>

#include "host_checks.h"
#include "plugin_loading.h"
#include "support/price_file.h"

namespace {

// WaitForMultipleObjects takes at most MAXIMUM_WAIT_OBJECTS (64) handles, which limits how far
// this can be raised.
constexpr int kThreads = 8;
constexpr int kRounds = 20;

struct SampleRun {
    PriceSeries prices;
    std::vector<float> strokes;  // as one thread computed them
    std::vector<float> segments;
};

struct Worker {
    CalcFunc strokes = nullptr;
    CalcFunc segments = nullptr;
    const std::vector<SampleRun>* samples = nullptr;
    HANDLE start = nullptr;
    int mismatches = 0;
    std::string firstMismatch;
};

// Waits for the common start, then runs every sample kRounds times into its
// own out arrays and compares each result with the single-threaded one.
DWORD WINAPI RunWorker(LPVOID parameter) {
    Worker& w = *static_cast<Worker*>(parameter);
    // Holding each thread here until the event is set makes the calls overlap, instead of early
    // threads finishing before later ones exist.
    WaitForSingleObject(w.start, INFINITE);
    for (int round = 0; round < kRounds; ++round) {
        for (const SampleRun& s : *w.samples) {
            const std::vector<float> marks =
                RunStrokes(w.strokes, s.prices.high, s.prices.low, s.prices.close);
            std::string difference = SeriesDifference(marks, s.strokes);
            // Segments run only if the strokes matched, because wrong marks would make them differ
            // as well. One sample therefore adds at most one mismatch per round.
            if (difference.empty())
                difference = SeriesDifference(RunSegments(w.segments, marks), s.segments);
            // The count is compared before it is raised, so only the first difference is kept as
            // text while later ones are just counted.
            if (!difference.empty() && w.mismatches++ == 0) w.firstMismatch = difference;
        }
    }
    return 0;
}

}  // namespace

void CheckConcurrentCalls(const HostSetup& setup, CheckLog* log) {
    LoadedPlugin plugin;
    CalcFunctions functions;
    if (!LoadCalcFunctions(setup, &plugin, &functions, log)) return;
    std::vector<SampleRun> samples;
    for (const std::string& csv : SamplePriceFiles()) {
        SampleRun s;
        s.prices = ReadSamplePrices(csv);
        // The reference results must be complete before any worker is created, since the workers
        // read them without synchronisation.
        s.strokes = RunStrokes(functions.strokes, s.prices.high, s.prices.low, s.prices.close);
        s.segments = RunSegments(functions.segments, s.strokes);
        samples.push_back(std::move(s));
    }
    Expect(log, !samples.empty(), "no sample price files found");

    // A manual-reset event that starts unsignalled: a single SetEvent releases all the waiting
    // threads and stays set for one that reaches its wait later.
    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Sized once and never grown, because each thread keeps a pointer to its element.
    std::vector<Worker> workers(kThreads);
    std::vector<HANDLE> threads;
    for (Worker& w : workers) {
        w = Worker{functions.strokes, functions.segments, &samples, start, 0, ""};
        HANDLE thread = CreateThread(nullptr, 0, &RunWorker, &w, 0, nullptr);
        // Only threads that were created are waited for; a Worker without a thread keeps its count
        // of 0, and the failure is reported here.
        if (Expect(log, thread != nullptr, "CreateThread failed")) threads.push_back(thread);
    }
    SetEvent(start);
    // A thread that hangs is left to the test's timeout.
    const DWORD waited =
        WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    Expect(log, waited < WAIT_OBJECT_0 + threads.size(), "waiting for the threads failed");
    for (HANDLE thread : threads) CloseHandle(thread);
    CloseHandle(start);
    for (size_t i = 0; i < workers.size(); ++i) {
        Expect(log, workers[i].mismatches == 0,
               "thread " + std::to_string(i) + ": " + std::to_string(workers[i].mismatches) +
                   " results differ from one thread's, first: " + workers[i].firstMismatch);
    }
    Note(*log, std::to_string(threads.size()) + " threads, " + std::to_string(kRounds) +
                   " rounds of " + std::to_string(samples.size()) + " price histories each");
    // The workers execute code inside the DLL, so it has to stay loaded until they have ended.
    UnloadPlugin(&plugin);
}

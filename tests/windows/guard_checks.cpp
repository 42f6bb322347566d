// Check groups of the Windows test host with guard pages (VirtualAlloc and
// VirtualProtect): the DLL's functions with inputs in read-only pages and out
// flush against inaccessible ones.
#include <windows.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "host_checks.h"
#include "plugin_loading.h"
#include "support/fuzz_series.h"
#include "support/guarded_series.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const Flush kFlushes[] = {Flush::AgainstEnd, Flush::AgainstStart};

// One call with every array guarded; b and c null for function 2, whose inB
// and inC then lie in pages that may not be touched at all.
std::vector<float> GuardedCall(CalcFunc function, Flush flush, const std::vector<float>& a,
                               const std::vector<float>* b, const std::vector<float>* c,
                               bool* canaryIntact) {
    const GuardedSeries inA(a, flush, Access::ReadOnly);
    const GuardedSeries inB(b ? *b : a, flush, b ? Access::ReadOnly : Access::None);
    const GuardedSeries inC(c ? *c : a, flush, c ? Access::ReadOnly : Access::None);
    const GuardedSeries out(a.size(), kNaN, flush, Access::ReadWrite);
    function(static_cast<int32_t>(a.size()), out.data(), inA.data(), inB.data(), inC.data());
    *canaryIntact = out.CanaryIntact();
    return out.Values();
}

std::string FlushName(Flush flush) {
    return flush == Flush::AgainstEnd ? " (arrays end at a guard page)"
                                      : " (arrays start at a guard page)";
}

// Expects the guarded call to give expected and to leave the canary intact.
void ExpectGuarded(CheckLog* log, const std::string& what, const std::vector<float>& actual,
                   bool canaryIntact, const std::vector<float>& expected) {
    const std::string difference = SeriesDifference(actual, expected);
    Expect(log, difference.empty(), what + ": " + difference);
    Expect(log, canaryIntact, what + ": written next to out");
}

}  // namespace

void CheckGuardPages(const HostSetup& setup, CheckLog* log) {
    InstallGuardFaultReport();
    LoadedPlugin plugin;
    CalcFunctions f;
    if (!LoadCalcFunctions(setup, &plugin, &f, log)) return;
    int calls = 0;
    for (Flush flush : kFlushes) {
        bool intact = false;
        for (const StrokeCase& c : StrokeCases()) {
            const std::vector<float> third = ThirdSeries(c);
            const std::vector<float> out =
                GuardedCall(f.strokes, flush, c.high, &c.low, &third, &intact);
            ExpectGuarded(log, "function 1, " + c.name + FlushName(flush), out, intact, c.out);
            ++calls;
        }
        for (const SegmentCase& c : SegmentCases()) {
            const std::vector<float> out =
                GuardedCall(f.segments, flush, c.marks, nullptr, nullptr, &intact);
            ExpectGuarded(log, "function 2, " + c.name + FlushName(flush), out, intact, c.out);
            ++calls;
        }
        // Random walks around whole pages, each against an unguarded call.
        uint32_t seed = 1;
        for (size_t length : {1, 2, 3, 1023, 1024, 1025, 2048, 3001, 4096}) {
            const BarSeries s = RandomBars(seed++, length);
            const std::string what = "seed " + std::to_string(seed - 1) + FlushName(flush);
            const std::vector<float> marks = RunStrokes(f.strokes, s.high, s.low, s.third);
            ExpectGuarded(log, "function 1, " + what,
                          GuardedCall(f.strokes, flush, s.high, &s.low, &s.third, &intact), intact,
                          marks);
            ExpectGuarded(log, "function 2, " + what,
                          GuardedCall(f.segments, flush, marks, nullptr, nullptr, &intact), intact,
                          RunSegments(f.segments, marks));
            calls += 2;
        }
    }
    Note(*log, std::to_string(calls) + " calls with guarded arrays");
    UnloadPlugin(&plugin);
}

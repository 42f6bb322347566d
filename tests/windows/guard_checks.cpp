// Check groups of the Windows test host with guard pages (VirtualAlloc and
// VirtualProtect): the DLL's functions with inputs in read-only pages and out
// flush against inaccessible ones, and its behaviour without a working table.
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

// out for count bars between two pages that are reserved but never
// committed, so that touching either faults; only the bars that the check
// looks at are touched before the call.
struct ReservedOut {
    char* base = nullptr;
    float* out = nullptr;
};

bool ReserveOut(size_t count, ReservedOut* r) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t bytes = (count * sizeof(float) + page - 1) / page * page;
    r->base =
        static_cast<char*>(VirtualAlloc(nullptr, bytes + 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    if (r->base == nullptr) return false;
    if (VirtualAlloc(r->base + page, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        VirtualFree(r->base, 0, MEM_RELEASE);
        return false;
    }
    r->out = reinterpret_cast<float*>(r->base + page + bytes - count * sizeof(float));
    return true;
}

// The first and the last thousand bars and one in every 65536.
std::vector<size_t> ProbedBars(size_t count) {
    std::vector<size_t> bars;
    for (size_t i = 0; i < count; i += i < 1000 || i + 1000 >= count ? 1 : 65536) bars.push_back(i);
    if (bars.back() + 1000 < count) {
        for (size_t i = count - 1000; i < count; ++i) bars.push_back(i);
    }
    return bars;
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

void CheckRefusedTables(const HostSetup& setup, CheckLog* log) {
    InstallGuardFaultReport();
    LoadedPlugin plugin;
    CalcFunctions f;
    if (!LoadCalcFunctions(setup, &plugin, &f, log)) return;
    struct Refusal {
        const char* what;
        int number;  // the function
        int32_t dataLen;
    };
    // 214748365 records of 20 bytes need more than 2^32 bytes. 2^27 records
    // fit in size_t, but not in a 32-bit process beside out. (Function 1
    // takes no table that grows with the bars.)
    const Refusal refusals[] = {
        {"a table whose size does not fit in size_t", 2, 214748365},
        {"a table that the heap refuses", 2, 1 << 27},
    };
    // Without a table neither function reads an input: they lie in pages
    // that may not be touched.
    const GuardedSeries untouched(16, 1.0f, Flush::AgainstEnd, Access::None);
    for (const Refusal& refusal : refusals) {
        const std::string what = "function " + std::to_string(refusal.number) + ", " + refusal.what;
        const auto count = static_cast<size_t>(refusal.dataLen);
        ReservedOut r;
        if (!Expect(log, ReserveOut(count, &r), what + ": cannot reserve out")) continue;
        const std::vector<size_t> probes = ProbedBars(count);
        for (size_t bar : probes) r.out[bar] = kNaN;
        const CalcFunc function = refusal.number == 1 ? f.strokes : f.segments;
        function(refusal.dataLen, r.out, untouched.data(), untouched.data(), untouched.data());
        size_t notZero = 0;
        for (size_t bar : probes) {
            uint32_t bits = 0;
            std::memcpy(&bits, &r.out[bar], sizeof bits);
            notZero += bits != 0;
        }
        Expect(log, notZero == 0,
               what + ": " + std::to_string(notZero) + " of " + std::to_string(probes.size()) +
                   " bars looked at are not 0");
        VirtualFree(r.base, 0, MEM_RELEASE);
    }
    Note(*log, std::to_string(sizeof refusals / sizeof refusals[0]) +
                   " calls without a table: out all zeros, no input touched");
    UnloadPlugin(&plugin);
}

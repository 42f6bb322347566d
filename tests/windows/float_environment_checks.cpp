// The DLL called from a host that left MXCSR and the x87 control word in a
// state of its own, as several Windows runtimes do: exceptions unmasked,
// other rounding modes and precisions, flush-to-zero and denormals-are-zero,
// sticky flags already set. Every call must give the bits of the IEEE
// default state, raise no exception (an unhandled one ends the host) and
// hand back MXCSR, the x87 control word and the x87 flags exactly as the
// host left them.
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "host_checks.h"
#include "plugin_loading.h"
#include "support/random_series.h"

namespace {

// The x87 status bits that a host owns: exception flags, stack fault, error
// summary, busy.
constexpr uint16_t kX87Flags = 0x80FF;

struct HostFloatState {
    const char* name;
    uint32_t mxcsr;
    uint16_t x87Control;
    uint16_t x87Flags;  // exception flags of the x87 status word
};

constexpr HostFloatState kDefaultState = {"IEEE default", 0x1F80, 0x037F, 0};

const HostFloatState kHostStates[] = {
    kDefaultState,
    {"invalid, divide-by-zero and overflow unmasked (x87 0x1332)", 0x1900, 0x1332, 0},
    {"every exception unmasked", 0x0000, 0x0340, 0},
    {"toward zero, FTZ and DAZ; x87 toward zero at 24 bits", 0xFFC0, 0x0C7F, 0},
    {"downward; x87 upward at 53 bits", 0x3F80, 0x0A7F, 0},
    {"upward; x87 downward at 53 bits", 0x5F80, 0x067F, 0},
    {"every sticky flag set", 0x1FBF, 0x037F, 0x003F},
    {"traps unmasked and SSE flags set", 0x193F, 0x1332, 0},
};

void LoadHostState(const HostFloatState& state) {
    uint16_t environment[14];  // control word at byte 0, status word at byte 4
    __asm__ __volatile__("fnstenv %0" : "=m"(environment));
    environment[0] = state.x87Control;
    environment[2] = static_cast<uint16_t>((environment[2] & ~kX87Flags) | state.x87Flags);
    __asm__ __volatile__("fldenv %0\n\tldmxcsr %1"
                         :
                         : "m"(environment), "m"(state.mxcsr)
                         : "memory");
}

HostFloatState ReadHostState() {
    HostFloatState state{"", 0, 0, 0};
    uint16_t status = 0;
    __asm__ __volatile__("stmxcsr %0\n\tfnstcw %1\n\tfnstsw %2"
                         : "=m"(state.mxcsr), "=m"(state.x87Control), "=m"(status));
    state.x87Flags = static_cast<uint16_t>(status & kX87Flags);
    return state;
}

// Empty when after is state; otherwise what came back changed.
std::string StateDifference(const HostFloatState& state, const HostFloatState& after) {
    std::string difference;
    if (after.mxcsr != state.mxcsr) {
        difference += " MXCSR " + Hex32(state.mxcsr) + " came back as " + Hex32(after.mxcsr);
    }
    if (after.x87Control != state.x87Control) {
        difference +=
            " x87 control " + Hex32(state.x87Control) + " came back as " + Hex32(after.x87Control);
    }
    if (after.x87Flags != state.x87Flags) {
        difference +=
            " x87 flags " + Hex32(state.x87Flags) + " came back as " + Hex32(after.x87Flags);
    }
    return difference;
}

// One call under state; the default state is back before anything else runs.
// *changed tells how the state that the call handed back differs from the
// one it was given, as read back (the x87 control word reads its reserved
// bit 6 as 1).
std::vector<float> CallUnder(const HostFloatState& state, CalcFunc function,
                             const std::vector<float>& a, const std::vector<float>* b,
                             const std::vector<float>* c, std::string* changed) {
    std::vector<float> out(a.size());
    const float* inB = b ? b->data() : nullptr;
    const float* inC = c ? c->data() : nullptr;
    LoadHostState(state);
    const HostFloatState before = ReadHostState();
    function(static_cast<int32_t>(a.size()), out.data(), a.data(), inB, inC);
    const HostFloatState after = ReadHostState();
    LoadHostState(kDefaultState);
    const bool loaded = before.mxcsr == state.mxcsr && before.x87Flags == state.x87Flags &&
                        (before.x87Control | 0x40) == (state.x87Control | 0x40);
    *changed = loaded ? StateDifference(before, after) : " the host state did not load";
    return out;
}

// Empty when every state gives expected and comes back unchanged.
std::string DifferenceUnderEveryState(CalcFunc function, const std::vector<float>& a,
                                      const std::vector<float>* b, const std::vector<float>* c,
                                      const std::vector<float>& expected) {
    for (const HostFloatState& state : kHostStates) {
        std::string difference;
        const std::vector<float> out = CallUnder(state, function, a, b, c, &difference);
        if (difference.empty()) difference = SeriesDifference(out, expected);
        if (!difference.empty()) return std::string(state.name) + ":" + difference;
    }
    return "";
}

void CheckCasesUnderHostStates(const CalcFunctions& functions, CheckLog* log) {
    for (const StrokeCase& c : StrokeCases()) {
        const std::vector<float> third = ThirdSeries(c);
        const std::string difference =
            DifferenceUnderEveryState(functions.strokes, c.high, &c.low, &third, c.out);
        Expect(log, difference.empty(), "function 1, " + c.name + ", " + difference);
    }
    for (const SegmentCase& c : SegmentCases()) {
        const std::string difference =
            DifferenceUnderEveryState(functions.segments, c.marks, nullptr, nullptr, c.out);
        Expect(log, difference.empty(), "function 2, " + c.name + ", " + difference);
    }
}

// The series of the reference-model run, each compared with the result of
// the same call in the default state; stops at the first difference.
void CheckRandomSeriesUnderHostStates(const CalcFunctions& functions, CheckLog* log) {
    std::mt19937 rng(kRandomSeriesSeed);
    for (int round = 0; round < kRandomSeriesRounds; ++round) {
        const size_t n = RandomLength(rng);
        const RandomPriceBars bars = MakeRandomBars(rng, n, round % 2 == 1);
        const std::vector<float> loose = MakeRandomMarks(rng, n);
        std::string changed;
        const std::vector<float> marks = CallUnder(kDefaultState, functions.strokes, bars.high,
                                                   &bars.low, &bars.third, &changed);
        const std::vector<float> line =
            CallUnder(kDefaultState, functions.segments, marks, nullptr, nullptr, &changed);
        const std::vector<float> looseLine =
            CallUnder(kDefaultState, functions.segments, loose, nullptr, nullptr, &changed);
        std::string difference =
            DifferenceUnderEveryState(functions.strokes, bars.high, &bars.low, &bars.third, marks);
        if (difference.empty())
            difference =
                DifferenceUnderEveryState(functions.segments, marks, nullptr, nullptr, line);
        if (difference.empty()) {
            difference =
                DifferenceUnderEveryState(functions.segments, loose, nullptr, nullptr, looseLine);
        }
        if (!Expect(log, difference.empty(),
                    "random series, round " + std::to_string(round) + ", " + difference)) {
            return;
        }
    }
    Note(*log, std::to_string(kRandomSeriesRounds) + " random rounds under " +
                   std::to_string(std::size(kHostStates)) + " host states");
}

}  // namespace

void CheckHostFloatStates(const HostSetup& setup, CheckLog* log) {
    LoadedPlugin plugin;
    CalcFunctions functions;
    if (!LoadCalcFunctions(setup, &plugin, &functions, log)) return;
    CheckCasesUnderHostStates(functions, log);
    CheckRandomSeriesUnderHostStates(functions, log);
    UnloadPlugin(&plugin);
}

/*
 * Checks that the plug-in's exported functions keep the platform's C calling convention, by
 * calling them through the assembly probe instead of directly. The probe first has to read a decoy
 * with known faults correctly; otherwise the plug-in is not even loaded. After that
 * RegisterTdxFunc is called twice on one slot, and both calculation functions run on their longest
 * case and once with no bars. Findings go to the shared CheckLog, and a broken convention in one
 * call does not stop the later ones.
 */
#include "cases/core_cases.h"
#include "host_checks.h"
#include "plugin_loading.h"
#include "stack_probe.h"

namespace {

uintptr_t Word(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

ProbeResult Probe(const void* function, const uintptr_t* args, int32_t argCount) {
    ProbeResult result{};
    ProbeCall(function, args, argCount, &result);
    return result;
}

// The word that carries the 32-bit dataLen. In the x64 convention the upper
// half of its register is whatever the caller left there: the probe leaves
// junk, so that a callee reading the whole register is caught.
uintptr_t DataLenWord(int32_t dataLen) {
    // The cast to uint32_t comes first because a negative dataLen would otherwise sign-extend and
    // fill the upper half with ones, hiding the junk. On x64, 7 becomes 0x5eed5eed00000007 and -1
    // becomes 0x5eed5eedffffffff.
    uint64_t word = static_cast<uint32_t>(dataLen);
    if (sizeof(uintptr_t) == 8) word |= uint64_t{0x5eed5eed} << 32;
    return static_cast<uintptr_t>(word);
}

// A calculation call through the probe on one case's arrays.
ProbeResult ProbeCalc(const void* function, int32_t dataLen, float* out, const float* inA,
                      const float* inB, const float* inC) {
    // The order is that of the calculation function's parameters. On x64 the first four words
    // travel in registers and inC goes on the stack; on 32-bit x86 all five are pushed.
    const uintptr_t args[5] = {DataLenWord(dataLen), Word(out), Word(inA), Word(inB), Word(inC)};
    return Probe(function, args, 5);
}

std::string RegisterNames(uint32_t registers) {
    std::string names;
    for (uint32_t i = 0; i < kProbedRegisterCount; ++i) {
        // Bit i stands for kProbedRegisters[i], so on 32-bit x86 a mask of 5 gives "ebx, edi".
        if ((registers >> i & 1) != 0)
            names += std::string(names.empty() ? "" : ", ") + kProbedRegisters[i];
    }
    return names;
}

// The two checks are independent, so one call can report both faults. A callee that pops five
// arguments on 32-bit x86 shows a drift of 20.
void ExpectConventionKept(const ProbeResult& r, const std::string& what, CheckLog* log) {
    Expect(log, r.stackDrift == 0,
           what + ": the call moved the stack pointer by " + std::to_string(r.stackDrift) +
               " bytes (the callee removed its arguments)");
    Expect(log, r.changedRegisters == 0,
           what + ": " + RegisterNames(r.changedRegisters) + " changed across the call");
}

// The decoy breaks the convention in each way that the probe looks for, and
// keeps it in one: the probe must see exactly the fault of each call before
// its verdict on the DLL counts.
bool ProbeSeesEveryFault(CheckLog* log) {
    const void* decoy = reinterpret_cast<const void*>(&ProbeDecoy);
    bool sees = true;
    // The bound is inclusive, to reach the two decoys past the registers. With three registers, 0
    // to 2 each overwrite one, 3 pops the arguments and 4 keeps the convention, which shows that
    // the probe raises no false alarm.
    for (uint32_t fault = 0; fault <= kProbedRegisterCount + 1; ++fault) {
        const uintptr_t args[5] = {fault, 0, 0, 0, 0};
        const ProbeResult r = Probe(decoy, args, 5);
        const bool popping = fault == kProbedRegisterCount;
        const uint32_t changed = fault < kProbedRegisterCount ? 1u << fault : 0u;
        const intptr_t drift = popping ? kFiveArgumentsRoom : 0;
        // Expect stands left of && so that it runs for every fault; with sees first, one misread
        // decoy would keep the later ones out of the log.
        sees = Expect(log,
                      r.changedRegisters == changed && r.stackDrift == drift && r.returned == fault,
                      "the probe misreads decoy " + std::to_string(fault) + ": changed '" +
                          RegisterNames(r.changedRegisters) + "' where '" + RegisterNames(changed) +
                          "' was changed, drift " + std::to_string(r.stackDrift) + " where " +
                          std::to_string(drift) + ", returned " + std::to_string(r.returned)) &&
               sees;
    }
    Note(*log, "probe: sees " + RegisterNames((1u << kProbedRegisterCount) - 1) +
                   " and a callee that pops " + std::to_string(kFiveArgumentsRoom) + " bytes");
    return sees;
}

void ProbeRegisterTdxFunc(const LoadedPlugin& plugin, CheckLog* log) {
    const RegisterTdxFuncPointer registerTdxFunc = RegisterExport(plugin);
    if (!Expect(log, registerTdxFunc != nullptr, "GetProcAddress finds no RegisterTdxFunc")) return;
    const FuncTableEntry* slot = nullptr;
    const uintptr_t args[1] = {Word(&slot)};
    const ProbeResult empty = Probe(reinterpret_cast<const void*>(registerTdxFunc), args, 1);
    ExpectConventionKept(empty, "RegisterTdxFunc on an empty slot", log);
    // An int32_t result is eax alone; the upper half of rax is not part of it.
    Expect(log, static_cast<uint32_t>(empty.returned) == 1 && slot == plugin.table,
           "RegisterTdxFunc through the probe did not hand out the table");
    // The same args are passed again: slot still holds the table from the first call, which makes
    // this the set-slot case.
    const ProbeResult set = Probe(reinterpret_cast<const void*>(registerTdxFunc), args, 1);
    ExpectConventionKept(set, "RegisterTdxFunc on a set slot", log);
    Expect(log, static_cast<uint32_t>(set.returned) == 0,
           "RegisterTdxFunc on a set slot did not return 0");
}

void ProbeFunction(const void* function, const std::string& name, const std::vector<float>& inA,
                   const std::vector<float>& inB, const std::vector<float>& inC,
                   const std::vector<float>& expected, CheckLog* log) {
    // The fill is -1 and not the vector's default 0, so a bar that the function leaves unwritten
    // where 0 is expected shows up as a difference.
    std::vector<float> out(inA.size(), -1.0f);
    ExpectConventionKept(ProbeCalc(function, static_cast<int32_t>(inA.size()), out.data(),
                                   inA.data(), inB.data(), inC.data()),
                         name, log);
    const std::string difference = SeriesDifference(out, expected);
    Expect(log, difference.empty(), name + " through the probe: " + difference);
    // On x64 the length word is still nonzero as a whole, 0x5eed5eed00000000, so a callee that
    // tests the full register would take the null arrays for real ones.
    ExpectConventionKept(ProbeCalc(function, 0, nullptr, nullptr, nullptr, nullptr),
                         name + " with no bars", log);
}

}  // namespace

void CheckCallerPopsArguments(const HostSetup& setup, CheckLog* log) {
    if (!ProbeSeesEveryFault(log)) return;
    LoadedPlugin plugin;
    CalcFunctions functions;
    if (!LoadCalcFunctions(setup, &plugin, &functions, log)) return;
    ProbeRegisterTdxFunc(plugin, log);

    // The longest case of each function, so that every stage runs.
    const StrokeCase* strokes = &StrokeCases().front();
    // The comparison is strict, so the first of equally long cases wins. The pointer is used after
    // the loop, which relies on StrokeCases handing out a lasting list.
    for (const StrokeCase& c : StrokeCases()) {
        if (c.high.size() > strokes->high.size()) strokes = &c;
    }
    const SegmentCase* segments = &SegmentCases().front();
    for (const SegmentCase& c : SegmentCases()) {
        if (c.marks.size() > segments->marks.size()) segments = &c;
    }
    ProbeFunction(reinterpret_cast<const void*>(functions.strokes),
                  "function 1 (" + strokes->name + ")", strokes->high, strokes->low,
                  ThirdSeries(*strokes), strokes->out, log);
    ProbeFunction(reinterpret_cast<const void*>(functions.segments),
                  "function 2 (" + segments->name + ")", segments->marks, segments->marks,
                  segments->marks, segments->out, log);
    // The function pointers lead into the loaded module, so it is unloaded only after the last
    // probe call.
    UnloadPlugin(&plugin);
}

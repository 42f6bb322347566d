/*
 * Checks in the 32-bit build that the plug-in's exported and calculation functions leave their
 * arguments for the caller to pop and preserve ebx, esi and edi. The calls go through ProbeCall,
 * which measures the stack pointer around the call, since an ordinary C++ call would not show the
 * difference. The probe is first tried on two local functions with known conventions, and the DLL
 * is loaded only if it tells them apart. After that RegisterTdxFunc and both calculation functions
 * are probed, with their results compared as well.
 */
#include "cases/core_cases.h"
#include "host_checks.h"
#include "plugin_loading.h"
#include "stack_probe.h"

// Word and the expected drift of 20 bytes both rely on a pointer filling exactly one 4-byte
// argument word.
static_assert(sizeof(void*) == 4, "the stack checks are for the 32-bit target");

namespace {

// Two functions of the CalcFunc shape that differ only in who pops: the
// probe must tell them apart before its verdict on the DLL counts.
void __cdecl CdeclDecoy(int32_t, float*, const float*, const float*, const float*) {}
void __stdcall StdcallDecoy(int32_t, float*, const float*, const float*, const float*) {}

uint32_t Word(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

ProbeResult Probe(const void* function, const uint32_t* args, int32_t argCount) {
    ProbeResult result{};
    ProbeCall(function, args, argCount, &result);
    return result;
}

// A calculation call through the probe on one case's arrays.
ProbeResult ProbeCalc(const void* function, int32_t dataLen, float* out, const float* inA,
                      const float* inB, const float* inC) {
    // The order is that of the CalcFunc parameters: ProbeCall places args[0] at the lowest
    // address, where a cdecl function expects its first argument.
    const uint32_t args[5] = {static_cast<uint32_t>(dataLen), Word(out), Word(inA), Word(inB),
                              Word(inC)};
    return Probe(function, args, 5);
}

// A drift of 0 means that the callee left its arguments on the stack. A callee that popped them
// would show their size, such as 4 bytes for one argument or 20 for five. The three registers
// belong to the caller under this convention, so a change would corrupt values the caller still
// holds.
void ExpectCallerPops(const ProbeResult& r, const std::string& what, CheckLog* log) {
    Expect(log, r.stackDrift == 0,
           what + ": the call moved the stack pointer by " + std::to_string(r.stackDrift) +
               " bytes (the callee removed its arguments: not cdecl)");
    Expect(log, r.registersKept == 1, what + ": ebx, esi or edi changed across the call");
}

// Calibrates the probe. Five arguments of 4 bytes make 5 * 4 = 20, the drift a stdcall function
// must show, against 0 for cdecl. The decoys touch none of their arguments, so one float serves
// for all the pointers.
bool ProbeTellsConventionsApart(CheckLog* log) {
    float out = 0.0f;
    const ProbeResult callerPops =
        ProbeCalc(reinterpret_cast<const void*>(&CdeclDecoy), 1, &out, &out, &out, &out);
    const ProbeResult calleePops =
        ProbeCalc(reinterpret_cast<const void*>(&StdcallDecoy), 1, &out, &out, &out, &out);
    Note(*log, "probe: a cdecl function moves the stack pointer by " +
                   std::to_string(callerPops.stackDrift) + " bytes, a stdcall one by " +
                   std::to_string(calleePops.stackDrift));
    return Expect(log, callerPops.stackDrift == 0 && calleePops.stackDrift == 20,
                  "the probe cannot tell stdcall from cdecl: drift " +
                      std::to_string(callerPops.stackDrift) + " for cdecl, " +
                      std::to_string(calleePops.stackDrift) + " for stdcall (expected 0 and 20)");
}

void ProbeRegisterTdxFunc(const LoadedPlugin& plugin, CheckLog* log) {
    const RegisterTdxFuncPointer registerTdxFunc = RegisterExport(plugin);
    if (!Expect(log, registerTdxFunc != nullptr, "GetProcAddress finds no RegisterTdxFunc")) return;
    const FuncTableEntry* slot = nullptr;
    // Holds the address of the slot, not its value, so both probes below work on the same slot.
    // The first fills it and the second then meets it set; their order therefore matters.
    const uint32_t args[1] = {Word(&slot)};
    const ProbeResult empty = Probe(reinterpret_cast<const void*>(registerTdxFunc), args, 1);
    ExpectCallerPops(empty, "RegisterTdxFunc on an empty slot", log);
    Expect(log, empty.returned == 1 && slot == plugin.table,
           "RegisterTdxFunc through the probe did not hand out the table");
    const ProbeResult set = Probe(reinterpret_cast<const void*>(registerTdxFunc), args, 1);
    ExpectCallerPops(set, "RegisterTdxFunc on a set slot", log);
    Expect(log, set.returned == 0, "RegisterTdxFunc on a set slot did not return 0");
}

void ProbeFunction(const void* function, const std::string& name, const std::vector<float>& inA,
                   const std::vector<float>& inB, const std::vector<float>& inC,
                   const std::vector<float>& expected, CheckLog* log) {
    // Filled with -1 so that a bar the function fails to write shows up as a difference wherever
    // another value is expected. The bar count comes from inA, so inB and inC must be at least as
    // long.
    std::vector<float> out(inA.size(), -1.0f);
    ExpectCallerPops(ProbeCalc(function, static_cast<int32_t>(inA.size()), out.data(), inA.data(),
                               inB.data(), inC.data()),
                     name, log);
    const std::string difference = SeriesDifference(out, expected);
    Expect(log, difference.empty(), name + " through the probe: " + difference);
    // A call without bars may leave the function by a different return path, which has to keep the
    // stack and registers in order too. Null pointers are passed because there is nothing to read
    // or write.
    ExpectCallerPops(ProbeCalc(function, 0, nullptr, nullptr, nullptr, nullptr),
                     name + " with no bars", log);
}

}  // namespace

void CheckCallerPopsArguments(const HostSetup& setup, CheckLog* log) {
    if (!ProbeTellsConventionsApart(log)) return;
    LoadedPlugin plugin;
    CalcFunctions functions;
    if (!LoadCalcFunctions(setup, &plugin, &functions, log)) return;
    ProbeRegisterTdxFunc(plugin, log);

    // The longest case of each function, so that every stage runs.
    const StrokeCase* strokes = &StrokeCases().front();
    // The comparison is strict, so among cases of equal length the first one stays chosen. Both
    // lists must hold at least one case, as front() is taken before each loop.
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
    // Segments are computed from the marks alone in the expected data, so the same series fills
    // all three inputs.
    ProbeFunction(reinterpret_cast<const void*>(functions.segments),
                  "function 2 (" + segments->name + ")", segments->marks, segments->marks,
                  segments->marks, segments->out, log);
    UnloadPlugin(&plugin);
}

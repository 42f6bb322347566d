// Calls a function with arguments laid out the way the platform's C
// convention lays them out and reports what the call did to the caller's
// stack pointer and to the registers that the callee must preserve: a
// function that pops its own arguments (stdcall on 32-bit x86) or uses a
// preserved register without restoring it is caught.
#pragma once

#include <cstdint>

extern "C" {

struct ProbeResult {
    intptr_t stackDrift;  // stack pointer after the call minus before it: 0 when the caller pops
    uintptr_t returned;   // eax or rax after the call
    uint32_t changedRegisters;  // bit i set when kProbedRegisters[i] came back changed
};

// 32-bit x86 (cdecl): args[argCount - 1] down to args[0] are pushed, so that
// args[0] lies at the lowest address. x86-64 (the Windows x64 convention):
// args[0] to args[3] in rcx, rdx, r8 and r9, the rest on the stack above 32
// bytes of home space, the stack 16-byte aligned at the call. Either way
// ProbeCall records what it sees and then puts the stack and the registers
// back itself, whatever the callee did. Written in assembly
// (stack_probe_i386.S, stack_probe_x86_64.S) because no C++ caller may look
// at its own stack pointer and registers. At most kMaxProbeArgs arguments.
void ProbeCall(const void* function, const uintptr_t* args, int32_t argCount, ProbeResult* result);

// A function of the CalcFunc shape that breaks the convention as its first
// argument asks: 0 to kProbedRegisterCount - 1 overwrite that register,
// kProbedRegisterCount pops the five arguments' room off the stack on return,
// anything else does nothing. Returns its first argument. It tells that the
// probe sees each fault.
void ProbeDecoy(uintptr_t fault, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
}

inline constexpr int32_t kMaxProbeArgs = 8;

#if defined(__x86_64__)
inline constexpr const char* kProbedRegisters[] = {
    "rbx",  "rbp",  "rdi",  "rsi",   "r12",   "r13",   "r14",   "r15",   "xmm6",
    "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"};
#else
// ebp is the probe's own frame pointer: a callee that lost it would not
// come back to a working probe.
inline constexpr const char* kProbedRegisters[] = {"ebx", "esi", "edi"};
#endif
inline constexpr uint32_t kProbedRegisterCount =
    sizeof(kProbedRegisters) / sizeof(kProbedRegisters[0]);
// The room that the five arguments of a calculation function take on the stack.
inline constexpr intptr_t kFiveArgumentsRoom = 5 * sizeof(void*);

// Calls a function with arguments pushed the cdecl way and reports what the
// call did to the caller's stack and registers, so that a function that pops
// its own arguments (stdcall) is caught.
#pragma once

#include <cstdint>

extern "C" {

struct ProbeResult {
    int32_t stackDrift;     // esp after the call minus esp before it: 0 when the caller pops
    uint32_t returned;      // eax after the call
    int32_t registersKept;  // 1 when ebx, esi and edi came back unchanged
};

// Pushes args[argCount - 1] down to args[0], so that args[0] lies at the
// lowest address, calls function, records what it sees and removes the
// arguments itself whatever the callee did. Written in assembly
// (stack_probe.S) because no C++ caller may look at its own stack pointer.
void __cdecl ProbeCall(const void* function, const uint32_t* args, int32_t argCount,
                       ProbeResult* result);
}

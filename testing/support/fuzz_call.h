// Calls a calculation function the way every fuzz target does: twice, with
// out holding different garbage each time, on copies of the inputs. Stops the
// run with a message when the two results differ in any bit or when an input
// changed; otherwise returns out.
#pragma once

#include <strokeseg/strokeseg.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// inB and inC may be null (function 2 never reads them).
std::vector<float> CallTwiceChecked(CalcFunc function, const char* name, float prefill,
                                    const std::vector<float>& inA, const std::vector<float>* inB,
                                    const std::vector<float>* inC);

// The MXCSR that a host might have left, from the last two bytes of a fuzz
// input: any rounding mode, flush-to-zero, denormals-are-zero, exception
// masks and sticky flags.
uint32_t HostMxcsr(const uint8_t* data, size_t size);

// Calls function once more with MXCSR set to mxcsr (on x86; elsewhere does
// nothing) and stops the run when out differs in any bit from expected, the
// result of the default state, or when MXCSR did not come back unchanged.
void RequireSameUnderHostMxcsr(CalcFunc function, const char* name, uint32_t mxcsr,
                               const std::vector<float>& inA, const std::vector<float>* inB,
                               const std::vector<float>* inC, const std::vector<float>& expected);

// Prints what broke and aborts, so that the fuzzer keeps the input.
[[noreturn]] void FuzzFailure(const std::string& what);

// Fails when a property check returned a message.
inline void RequireNoViolation(const char* name, const std::string& violation) {
    if (!violation.empty()) FuzzFailure(std::string(name) + ": " + violation);
}

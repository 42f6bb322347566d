// Calls a calculation function the way every fuzz target does: twice, with
// out holding different garbage each time, on copies of the inputs. Stops the
// run with a message when the two results differ in any bit or when an input
// changed; otherwise returns out.
#pragma once

#include <string>
#include <vector>

#include "plugin/plugin.h"

// inB and inC may be null (function 2 never reads them).
std::vector<float> CallTwiceChecked(CalcFunc function, const char* name, float prefill,
                                    const std::vector<float>& inA, const std::vector<float>* inB,
                                    const std::vector<float>* inC);

// Prints what broke and aborts, so that the fuzzer keeps the input.
[[noreturn]] void FuzzFailure(const std::string& what);

// Fails when a property check returned a message.
inline void RequireNoViolation(const char* name, const std::string& violation) {
    if (!violation.empty()) FuzzFailure(std::string(name) + ": " + violation);
}

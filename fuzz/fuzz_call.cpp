/*
 * Runs a calculation function twice on fresh copies of its inputs and compares everything bit for
 * bit. The first call finds out filled with one value, the second with scrambled bits, so an
 * element left unwritten or read before it is written shows up as a difference. Failures end in
 * FuzzFailure, which does not return.
 */
#include "fuzz_call.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output_properties.h"

namespace {

// Garbage that differs from bar to bar and from any prefill value.
float Scrambled(size_t bar) {
    // The multiplier is odd, so the low 32 bits differ for any two bars less than 2^32 apart.
    const auto bits = static_cast<uint32_t>(bar * 0x9E3779B9u + 0x7F800123u);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RequireUnchanged(const char* name, const char* input, const std::vector<float>& before,
                      const std::vector<float>& after) {
    const int64_t bar = FirstDifference(before.data(), after.data(), before.size());
    if (bar >= 0) {
        FuzzFailure(std::string(name) + " changed " + input + " at bar " + std::to_string(bar));
    }
}

}  // namespace

void FuzzFailure(const std::string& what) {
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

std::vector<float> CallTwiceChecked(CalcFunc function, const char* name, float prefill,
                                    const std::vector<float>& inA, const std::vector<float>* inB,
                                    const std::vector<float>* inC) {
    const size_t n = inA.size();
    std::vector<float> result;
    for (int round = 0; round < 2; ++round) {
        std::vector<float> a = inA;
        std::vector<float> b = inB ? *inB : std::vector<float>();
        std::vector<float> c = inC ? *inC : std::vector<float>();
        std::vector<float> out(n, prefill);
        if (round == 1) {
            for (size_t i = 0; i < n; ++i) out[i] = Scrambled(i);
        }
        // An absent input is passed as null, not as the pointer of an empty vector.
        function(static_cast<int32_t>(n), out.data(), a.data(), inB ? b.data() : nullptr,
                 inC ? c.data() : nullptr);
        // Checked in both rounds and before the results are compared, so a changed input is
        // reported first.
        RequireUnchanged(name, "inA", inA, a);
        if (inB) RequireUnchanged(name, "inB", *inB, b);
        if (inC) RequireUnchanged(name, "inC", *inC, c);
        if (round == 0) {
            result = std::move(out);
            continue;
        }
        const int64_t bar = FirstDifference(result.data(), out.data(), n);
        if (bar >= 0) {
            FuzzFailure(std::string(name) + ": out at bar " + std::to_string(bar) +
                        " depends on what out held before the call");
        }
    }
    return result;
}

/*
 * Runs a calculation function under changed conditions and aborts through FuzzFailure at the first
 * broken property. CallTwiceChecked varies what out holds beforehand and returns the first result;
 * RequireSameUnderHostMxcsr then takes such a result as expected and varies the floating-point
 * control state instead.
 */
#include "fuzz_call.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output_properties.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#define STROKESEG_FUZZ_MXCSR 1
#endif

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
    // A negative result means no difference. The length comes from before, so after must be at
    // least as long.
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
        // Fresh copies each round, so a write to an input in the first call cannot reach the
        // second, and the originals remain for comparison.
        std::vector<float> a = inA;
        std::vector<float> b = inB ? *inB : std::vector<float>();
        std::vector<float> c = inC ? *inC : std::vector<float>();
        std::vector<float> out(n, prefill);
        if (round == 1) {
            for (size_t i = 0; i < n; ++i) out[i] = Scrambled(i);
        }
        function(static_cast<int32_t>(n), out.data(), a.data(), inB ? b.data() : nullptr,
                 inC ? c.data() : nullptr);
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

uint32_t HostMxcsr(const uint8_t* data, size_t size) {
    if (size < 2) return 0x1F80;
    // Low byte first: 0x80 then 0x1F gives 0x1F80, the processor's default state. The upper 16
    // bits stay 0, as setting reserved MXCSR bits faults.
    return static_cast<uint32_t>(data[size - 2] | data[size - 1] << 8);
}

void RequireSameUnderHostMxcsr(CalcFunc function, const char* name, uint32_t mxcsr,
                               const std::vector<float>& inA, const std::vector<float>* inB,
                               const std::vector<float>* inC, const std::vector<float>& expected) {
#if defined(STROKESEG_FUZZ_MXCSR)
    const size_t n = inA.size();
    std::vector<float> out(n);
    const unsigned int callerMxcsr = _mm_getcsr();
    _mm_setcsr(mxcsr);
    function(static_cast<int32_t>(n), out.data(), inA.data(), inB ? inB->data() : nullptr,
             inC ? inC->data() : nullptr);
    // Read before the caller's state is restored; the formatting and comparison below then run in
    // that restored state.
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(callerMxcsr);
    char host[16], back[16];
    std::snprintf(host, sizeof host, "MXCSR 0x%04X", mxcsr);
    std::snprintf(back, sizeof back, "0x%04X", after);
    // Compares the whole register, so a sticky exception flag left behind by the call also counts
    // as a change.
    if (after != mxcsr) FuzzFailure(std::string(name) + ": " + host + " came back as " + back);
    const int64_t bar = FirstDifference(expected.data(), out.data(), n);
    if (bar >= 0) {
        FuzzFailure(std::string(name) + ": out at bar " + std::to_string(bar) + " differs under " +
                    host);
    }
#else
    (void)function, (void)name, (void)mxcsr, (void)inA, (void)inB, (void)inC, (void)expected;
#endif
}

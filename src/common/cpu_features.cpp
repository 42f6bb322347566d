#include "common/simd.h"

#if defined(STROKESEG_X86)
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

#include <cstdint>

namespace strokeseg {

namespace {

#if defined(STROKESEG_X86)
// Registers eax, ebx, ecx, edx of cpuid leaf `leaf`, subleaf `subleaf`;
// false when the processor has no such leaf.
bool Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
#if defined(_MSC_VER)
    int info[4];
    __cpuid(info, 0);
    if (static_cast<uint32_t>(info[0]) < leaf) return false;
    __cpuidex(info, static_cast<int>(leaf), static_cast<int>(subleaf));
    for (int i = 0; i < 4; ++i) regs[i] = static_cast<uint32_t>(info[i]);
    return true;
#else
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < leaf) return false;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
    return true;
#endif
}

// The register state the system saves on a context switch (XCR0).
uint64_t SavedRegisterState() {
#if defined(_MSC_VER)
    return _xgetbv(0);
#else
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<uint64_t>(high) << 32 | low;
#endif
}
#endif

}  // namespace

bool CpuHasAvx2() noexcept {
#if defined(STROKESEG_X86)
    uint32_t regs[4];
    if (!Cpuid(1, 0, regs)) return false;
    const bool osSaves = (regs[2] >> 27) & 1u;  // OSXSAVE: xgetbv may be used
    const bool avx = (regs[2] >> 28) & 1u;
    if (!osSaves || !avx) return false;
    // The system must save both the SSE and the AVX halves of the registers.
    if ((SavedRegisterState() & 6u) != 6u) return false;
    if (!Cpuid(7, 0, regs)) return false;
    return (regs[1] >> 5) & 1u;
#else
    return false;
#endif
}

}  // namespace strokeseg
